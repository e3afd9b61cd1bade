#!/usr/bin/env bash
# Builds test suites with sanitizers, each mode into its own build folder, and runs them.
#   asan: AddressSanitizer + UndefinedBehaviorSanitizer, into build-asan/ (leaks included, except
#         the allocations Mesa and LLVM keep until the process ends)
#   tsan: ThreadSanitizer, into build-tsan/
# Usage: scripts/sanitize.sh asan|tsan [test target...]
#   Without targets every test is built and run; with targets only those (a test's name is its
#   target's name, see tests/CMakeLists.txt).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

mode=${1:-}
shift || true
case "$mode" in
  asan) flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined" ;;
  tsan) flags="-fsanitize=thread" ;;
  *) echo "usage: scripts/sanitize.sh asan|tsan [test target...]" >&2; exit 2 ;;
esac
flags="$flags -g -fno-omit-frame-pointer"
build=${GLINTMASK_SANITIZE_BUILD:-build-$mode}
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

# Mesa unloads its drivers at eglTerminate, before the leak check runs at exit, and leaves their
# exit-time allocations without a module to be suppressed by: the tests run with them kept loaded.
run_with=()
if [ "$mode" = asan ]; then
  libdir=/usr/lib/$(${CXX:-c++} -print-multiarch)
  preload=$(${CXX:-c++} -print-file-name=libasan.so)
  for lib in "$libdir/dri/swrast_dri.so" "$libdir/libEGL_mesa.so.0"; do
    if [ -e "$lib" ]; then preload="$preload $lib"; fi
  done
  run_with=(-DCMAKE_CROSSCOMPILING_EMULATOR="env;LD_PRELOAD=$preload")
fi

# The sanitizers bring their own runtimes: the shared C++ runtime is kept (GLINTMASK_STATIC_RUNTIME).
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGLINTMASK_STATIC_RUNTIME=OFF "${launcher[@]}" "${run_with[@]}" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null

supp=$here/scripts/sanitizers
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$supp/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$supp/tsan.supp:halt_on_error=1:second_deadlock_stack=1}

if [ $# -eq 0 ]; then
  cmake --build "$build" -j"$(nproc)"
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 1500
else
  cmake --build "$build" -j"$(nproc)" --target "$@"
  names=$(IFS='|'; echo "$*")
  ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 1500 -R "^($names)\$"
fi
