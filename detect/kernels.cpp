// Picks the kernel build the CPU can run.
#include "kernels.h"

#if defined(__linux__) && defined(__x86_64__)
#define GLINTMASK_AMX 1
#include <cpuid.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace detect {
namespace portable { const KernelSet& kernels(); }
#if defined(__x86_64__) || defined(__i386__)
namespace avx2 { const KernelSet& kernels(); }
namespace avx512 { const KernelSet& kernels(); }
namespace vnni {
bool conv1x1_q8(const Act& in, int cin, const int8_t* w, const float* wscale, const int32_t* wsum, const float* bias,
                const Act& out, const float* res, int rcs, bool relu);
}
#endif
#ifdef GLINTMASK_AMX
namespace amx {
bool conv1x1_bf16x3(const Act& in, int cin, const TileRow* w, const Act& out, const float* res, int rcs, bool relu);
}
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool has_avx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
bool has_avx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma");
}

#ifdef GLINTMASK_AMX
// AMX tiles with bfloat16 and the 512-bit bfloat16 conversions, and the system's leave to use the
// tile registers (Linux hands them out per process on request). Elsewhere the tiles stay unused.
bool has_amx() {
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool tiles = (d >> 22 & 1) && (d >> 24 & 1);   // AMX-BF16, AMX-TILE
  if (!tiles || !__get_cpuid_count(7, 1, &a, &b, &c, &d) || !(a >> 5 & 1)) return false;   // AVX512-BF16
  constexpr long kRequestPermission = 0x1023, kTileData = 18;
  return syscall(SYS_arch_prctl, kRequestPermission, kTileData) == 0;
}
#endif

// The AVX-512 build, with the 8-bit 1x1 convs where the CPU has VNNI.
const KernelSet& avx512_kernels() {
  static const KernelSet set = [] {
    KernelSet k = avx512::kernels();
    if (__builtin_cpu_supports("avx512vnni")) {
      k.name = "avx512+vnni";   // the float kernels are avx512's; 8-bit 1x1 convs are available
      k.conv1x1_q8 = vnni::conv1x1_q8;
    }
    return k;
  }();
  return set;
}

#ifdef GLINTMASK_AMX
const KernelSet& amx_kernels() {
  static const KernelSet set = [] {
    KernelSet k = avx512_kernels();
    k.name = "avx512+amx";   // avx512's kernels; the 1x1 convs on AMX tiles
    k.conv1x1_bf16x3 = amx::conv1x1_bf16x3;
    return k;
  }();
  return set;
}
#endif
#endif

}  // namespace

const KernelSet& portable_kernels() { return portable::kernels(); }

std::vector<const KernelSet*> supported_kernels() {
  std::vector<const KernelSet*> sets{&portable::kernels()};
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (has_avx2()) sets.push_back(&avx2::kernels());
  if (has_avx512()) sets.push_back(&avx512_kernels());
  if (&best_kernels() != sets.back()) sets.push_back(&best_kernels());
#endif
  return sets;
}

const KernelSet& best_kernels() {
#if defined(__x86_64__) || defined(__i386__)
  static const KernelSet& best = [] () -> const KernelSet& {
    __builtin_cpu_init();
#ifdef GLINTMASK_AMX
    if (has_avx512() && __builtin_cpu_supports("avx512bw") && has_amx()) return amx_kernels();
#endif
    if (has_avx512()) return avx512_kernels();
    if (has_avx2()) return avx2::kernels();
    return portable::kernels();
  }();
  return best;
#else
  return portable::kernels();
#endif
}

}  // namespace detect
