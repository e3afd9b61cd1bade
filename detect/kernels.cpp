// Picks the kernel build the CPU can run.
#include "kernels.h"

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

const KernelSet& portable_kernels() { return portable::kernels(); }

std::vector<const KernelSet*> supported_kernels() {
  std::vector<const KernelSet*> sets{&portable::kernels()};
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) sets.push_back(&avx2::kernels());
  if (&best_kernels() != sets.back()) sets.push_back(&best_kernels());
#endif
  return sets;
}

const KernelSet& best_kernels() {
#if defined(__x86_64__) || defined(__i386__)
  static const KernelSet& best = [] () -> const KernelSet& {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma")) {
      if (!__builtin_cpu_supports("avx512vnni")) return avx512::kernels();
      static KernelSet with_int8 = [] {
        KernelSet k = avx512::kernels();
        k.name = "avx512+vnni";   // the float kernels are avx512's; 8-bit 1x1 convs are available
        k.conv1x1_q8 = vnni::conv1x1_q8;
        return k;
      }();
      return with_int8;
    }
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return avx2::kernels();
    return portable::kernels();
  }();
  return best;
#else
  return portable::kernels();
#endif
}

}  // namespace detect
