// The shipped Linux binaries run on glibc 2.27 and newer, although they are built against a newer one
// and carry a static libstdc++ built for it. Every reference to a glibc symbol whose default version is
// newer than 2.27 is redirected here by the linker (-Wl,--wrap=NAME, listed in cmake/ShippedBinary.cmake)
// and bound to the symbol's older version, or done with what older glibc has.
//
// Functions that only gained a new default version (the threads and dl functions that moved into libc
// in 2.32 and 2.34, pow, hypotf) jump to their GLIBC_2.2.5 version. The binaries also list
// libpthread.so.0 and libdl.so.2, where those lived before (empty stubs since). Symbols older glibc lacks altogether
// are done here: stat and its siblings (inline wrappers of __xstat before 2.33), pthread_cond_clockwait
// (2.30), __libc_single_threaded (2.32), _dl_find_object (2.35) and arc4random (2.36).
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// __wrap_NAME jumps to NAME@VERSION.
#define GLINTMASK_BIND_OLD_VERSION(name, version)                  \
  __asm__(".text\n"                                                \
          ".globl __wrap_" #name "\n"                              \
          ".hidden __wrap_" #name "\n"                             \
          ".type __wrap_" #name ", @function\n"                    \
          "__wrap_" #name ":\n"                                    \
          "  jmp glintmask_glibc_" #name "@PLT\n"                  \
          ".size __wrap_" #name ", .-__wrap_" #name "\n"           \
          ".symver glintmask_glibc_" #name ", " #name "@" version "\n");

GLINTMASK_BIND_OLD_VERSION(pthread_create, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(pthread_detach, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(pthread_join, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(pthread_sigmask, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(pthread_once, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(pthread_key_create, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(__pthread_key_create, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(pthread_key_delete, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(pthread_getspecific, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(pthread_setspecific, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(dlopen, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(dlclose, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(dlsym, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(dlerror, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(pow, "GLIBC_2.2.5")
GLINTMASK_BIND_OLD_VERSION(hypotf, "GLIBC_2.2.5")

// _STAT_VER of x86-64, the layout __xstat and its siblings fill.
constexpr int kStatVersion = 1;

extern "C" {
int __xstat(int version, const char* path, struct stat* out);
int __lxstat(int version, const char* path, struct stat* out);
int __fxstat(int version, int fd, struct stat* out);
int __fxstat64(int version, int fd, struct stat64* out);

__attribute__((visibility("hidden"))) int __wrap_stat(const char* path, struct stat* out) {
  return __xstat(kStatVersion, path, out);
}
__attribute__((visibility("hidden"))) int __wrap_lstat(const char* path, struct stat* out) {
  return __lxstat(kStatVersion, path, out);
}
__attribute__((visibility("hidden"))) int __wrap_fstat(int fd, struct stat* out) {
  return __fxstat(kStatVersion, fd, out);
}
__attribute__((visibility("hidden"))) int __wrap_fstat64(int fd, struct stat64* out) {
  return __fxstat64(kStatVersion, fd, out);
}

// A wait until a time of another clock: the deadline moved onto the wall clock, which condition
// variables made without attributes (as the C++ library makes them) are timed by. Callers check
// their own clock after a time-out, as with any spurious wake.
__attribute__((visibility("hidden"))) int __wrap_pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex,
                                                                         clockid_t clock, const timespec* deadline) {
  if (clock == CLOCK_REALTIME) return pthread_cond_timedwait(cond, mutex, deadline);
  if (clock != CLOCK_MONOTONIC) return EINVAL;
  timespec now_clock{}, now_wall{};
  clock_gettime(CLOCK_MONOTONIC, &now_clock);
  clock_gettime(CLOCK_REALTIME, &now_wall);
  const int64_t left_ns = (static_cast<int64_t>(deadline->tv_sec) - now_clock.tv_sec) * 1000000000 +
                          (deadline->tv_nsec - now_clock.tv_nsec);
  const int64_t wall_ns = static_cast<int64_t>(now_wall.tv_sec) * 1000000000 + now_wall.tv_nsec + (left_ns > 0 ? left_ns : 0);
  const timespec wall_deadline{static_cast<time_t>(wall_ns / 1000000000), static_cast<long>(wall_ns % 1000000000)};
  return pthread_cond_timedwait(cond, mutex, &wall_deadline);
}

// Never taken for single-threaded: reference counts always use atomic operations.
__attribute__((visibility("hidden"))) char __wrap___libc_single_threaded = 0;

// Where the unwinder finds an address's frame tables: the loaded object whose segments hold the
// address, found as the unwinder did before glibc had this function.
struct FindObject {
  uintptr_t address;
  dl_find_object* out;
  bool found;
};

static int VisitLoadedObject(dl_phdr_info* info, size_t, void* data) {
  auto* find = static_cast<FindObject*>(data);
  uintptr_t low = UINTPTR_MAX, high = 0;
  const void* frame_header = nullptr;
  bool holds = false;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD) {
      if (start < low) low = start;
      if (start + segment.p_memsz > high) high = start + segment.p_memsz;
      if (find->address >= start && find->address < start + segment.p_memsz) holds = true;
    } else if (segment.p_type == PT_GNU_EH_FRAME) {
      frame_header = reinterpret_cast<const void*>(start);
    }
  }
  if (!holds) return 0;
  std::memset(find->out, 0, sizeof *find->out);
  find->out->dlfo_map_start = reinterpret_cast<void*>(low);
  find->out->dlfo_map_end = reinterpret_cast<void*>(high);
  find->out->dlfo_eh_frame = const_cast<void*>(frame_header);
  find->found = true;
  return 1;
}

__attribute__((visibility("hidden"))) int __wrap__dl_find_object(void* address, dl_find_object* out) {
  FindObject find{reinterpret_cast<uintptr_t>(address), out, false};
  dl_iterate_phdr(VisitLoadedObject, &find);
  return find.found ? 0 : -1;
}

// The kernel's random numbers, as arc4random gives them (it cannot fail).
__attribute__((visibility("hidden"))) uint32_t __wrap_arc4random() {
  uint32_t value = 0;
  for (;;) {
    const long got = syscall(SYS_getrandom, &value, sizeof value, 0);
    if (got == static_cast<long>(sizeof value)) return value;
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const ssize_t got = read(fd, &value, sizeof value);
    close(fd);
    if (got == static_cast<ssize_t>(sizeof value)) return value;
  }
  abort();
}
}  // extern "C"
