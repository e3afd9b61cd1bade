// A shipped program's start on glibc 2.27 and newer (see glibc_floor.cpp). The start code of glibc
// 2.34 and newer hands __libc_start_main no constructor function and leaves the program's constructors
// to glibc; older glibc runs only the function it is handed. So the program starts through the
// GLIBC_2.2.5 __libc_start_main, handed a function that runs the constructors as the start code of
// older glibc did; glibc of either age runs that function in their place.
#include <cstddef>

extern "C" {
using Constructor = void (*)(int, char**, char**);
extern Constructor __init_array_start[] __attribute__((visibility("hidden")));
extern Constructor __init_array_end[] __attribute__((visibility("hidden")));
void _init();

int glintmask_glibc___libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, Constructor init,
                                      void (*fini)(), void (*rtld_fini)(), void* stack_end);
__asm__(".symver glintmask_glibc___libc_start_main, __libc_start_main@GLIBC_2.2.5");

static void RunConstructors(int argc, char** argv, char** envp) {
  _init();
  const std::ptrdiff_t count = __init_array_end - __init_array_start;
  for (std::ptrdiff_t i = 0; i < count; ++i) __init_array_start[i](argc, argv, envp);
}

__attribute__((visibility("hidden"))) int __wrap___libc_start_main(int (*main)(int, char**, char**), int argc,
                                                                   char** argv, Constructor, void (*fini)(),
                                                                   void (*rtld_fini)(), void* stack_end) {
  return glintmask_glibc___libc_start_main(main, argc, argv, RunConstructors, fini, rtld_fini, stack_end);
}
}  // extern "C"
