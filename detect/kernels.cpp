// Picks the kernel build the CPU can run.
#include "kernels.h"

namespace detect {
namespace portable { const KernelSet& kernels(); }
#if defined(__x86_64__) || defined(__i386__)
namespace avx2 { const KernelSet& kernels(); }
namespace avx512 { const KernelSet& kernels(); }
#endif

const KernelSet& portable_kernels() { return portable::kernels(); }

const KernelSet& best_kernels() {
#if defined(__x86_64__) || defined(__i386__)
  static const KernelSet& best = [] () -> const KernelSet& {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma"))
      return avx512::kernels();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return avx2::kernels();
    return portable::kernels();
  }();
  return best;
#else
  return portable::kernels();
#endif
}

}  // namespace detect
