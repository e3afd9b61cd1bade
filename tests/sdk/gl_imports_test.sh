#!/usr/bin/env bash
# The GL functions our code calls stay within OpenGL 4.1 core, the version the plug-in is written for,
# as the Khronos header lists it (GL/glcorearb.h, its GL_VERSION_x_y sections up to 4.1):
# - on Linux, the functions our static libraries import: GLEW's pointers (__glewName for glName)
#   and the GL 1.x functions taken from libGL directly;
# - on Windows, the loader's list, generated from the same header by cmake/GlEntryPoints.cmake.
# Fails naming every function beyond it.
# Usage: gl_imports_test.sh GLCOREARB_H SOURCE_DIR BUILD_DIR
set -euo pipefail
header=$1 source_dir=$2 build_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk '/^#ifndef GL_VERSION_[0-9]_[0-9]$/ { split($2, v, "_"); core = v[3] * 10 + v[4] <= 41; next }
     /^#ifndef / { core = 0 }
     core && /APIENTRY gl[A-Za-z0-9_]+ \(/ { match($0, /APIENTRY gl[A-Za-z0-9_]+/); print substr($0, RSTART + 9, RLENGTH - 9) }' \
  "$header" | sort -u > "$work/core41"
[ -s "$work/core41" ] || { echo "no GL 4.1 functions read from $header"; exit 1; }

status=0
beyond() {  # beyond WHAT LIST: the names in LIST that 4.1 core lacks
  local extra
  extra=$(comm -23 "$2" "$work/core41")
  if [ -n "$extra" ]; then
    echo "$1 beyond OpenGL 4.1 core:"
    echo "$extra" | sed 's/^/  /'
    status=1
  fi
  echo "$1: $(wc -l < "$2") GL functions, $(echo -n "$extra" | grep -c . || true) beyond 4.1 core"
}

libraries=$(find "$build_dir" -name 'libglintmask_*.a' | sort)
[ -n "$libraries" ] || { echo "no libglintmask_*.a under $build_dir"; exit 1; }
for library in $libraries; do nm -u "$library" 2>/dev/null; done | awk '{ print $NF }' |
  sed -n -e 's/^__glew\([A-Z][A-Za-z0-9_]*\)$/gl\1/p' -e '/^gl[A-Z][A-Za-z0-9_]*$/p' | sort -u > "$work/linux"
[ -s "$work/linux" ] || { echo "no GL function imported by our libraries: the check reads nothing"; exit 1; }
beyond "the Linux libraries' imports" "$work/linux"

cmake -D GLINTMASK_GLCOREARB="$header" -D GLINTMASK_GL_ENTRY_POINTS_OUTPUT="$work/gl_entry_points.h" \
  -P "$source_dir/cmake/GlEntryPoints.cmake"
sed -n 's/^ *X(PFN[A-Z0-9_]*PROC, \(gl[A-Za-z0-9_]*\)).*/\1/p' "$work/gl_entry_points.h" | sort -u > "$work/windows"
[ -s "$work/windows" ] || { echo "the Windows loader's list is empty"; exit 1; }
beyond "the Windows loader's list" "$work/windows"
exit $status
