#!/usr/bin/env bash
# Cross-builds the plug-in for 64-bit Windows with MinGW-w64 into build-windows/:
#   build-windows/host/glintmask.dll          the plug-in (exports plugMain and SetLogCallback)
#   build-windows/runner/glintmask-run.exe    the headless host
# With --tests, also the Windows test programs (scripts/test-windows.sh runs them under Wine).
# Needs the MinGW-w64 compiler (GLINTMASK_WINDOWS=1 scripts/setup.sh installs it) and the native
# build in build/, whose embedding tool runs at build time (configured and built here when missing).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

targets=(--target glintmask glintmask-run)
[ "${1:-}" = "--tests" ] && targets=()  # everything, tests included

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE="${GLINTMASK_BUILD_TYPE:-Release}" >/dev/null
cmake --build build -j"$(nproc)" --target glintmask_embed_tool

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE="${GLINTMASK_BUILD_TYPE:-Release}" -DGLINTMASK_NATIVE_BUILD="$here/build" "${launcher[@]}" >/dev/null
cmake --build build-windows -j"$(nproc)" "${targets[@]}"
echo "built build-windows/host/glintmask.dll and build-windows/runner/glintmask-run.exe"
