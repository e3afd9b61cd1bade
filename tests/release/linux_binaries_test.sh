#!/usr/bin/env bash
# What the shipped Linux binaries need at run time, read from the files themselves: the shared
# libraries they name (readelf -d) may only be glibc's, libGL and libEGL; the symbol versions they
# need (objdump -T) may only be glibc's, none newer than the floor INSTALL.md states. A static C++
# runtime, GLEW linked in and platform/glibc_floor.cpp keep them there; a new library or a newer
# symbol version fails here, naming the symbol.
# Usage: linux_binaries_test.sh BINARY...
set -euo pipefail
floor=2.27
allowed_libraries="libc.so.6 libm.so.6 libpthread.so.0 libdl.so.2 ld-linux-x86-64.so.2 libGL.so.1 libEGL.so.1"
[ $# -gt 0 ] || { echo "usage: linux_binaries_test.sh BINARY..." >&2; exit 2; }
status=0
for binary in "$@"; do
  name=$(basename "$binary")
  [ -s "$binary" ] || { echo "FAIL: $binary is missing"; status=1; continue; }
  libraries=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for library in $libraries; do
    case " $allowed_libraries " in
      *" $library "*) ;;
      *) echo "FAIL: $name needs $library at run time"; status=1 ;;
    esac
  done
  symbols=$(objdump -T "$binary")
  # Dynamic symbols that name a version: "(GLIBC_2.14) memcpy" and the like.
  versions=$(awk 'NF >= 2 && $(NF-1) ~ /^\(?[A-Z_]+_([0-9.]+|PRIVATE)\)?$/ { v = $(NF-1); gsub(/[()]/, "", v); print v, $NF }' <<<"$symbols")
  # One line per finding, then the highest glibc version needed.
  report=$(awk -v name="$name" -v floor="$floor" '
    function newer(a, b,   x, y, i, n) {  # is version a above version b
      n = split(a, x, "."); split(b, y, ".")
      for (i = 1; i <= 3; i++) if ((x[i] + 0) != (y[i] + 0)) return (x[i] + 0) > (y[i] + 0)
      return 0
    }
    $1 == "GLIBC_PRIVATE" { print "FAIL: " name " uses glibc'"'"'s private " $2; next }
    $1 ~ /^GLIBC_[0-9]/ {
      number = substr($1, 7)
      if (newer(number, floor)) print "FAIL: " name " needs " $2 " from glibc " number " (floor " floor ")"
      if (highest == "" || newer(number, highest)) highest = number
      next
    }
    NF { print "FAIL: " name " needs " $2 " version " $1 " (only glibc'"'"'s may be needed)" }
    END { print "highest " (highest == "" ? "none" : highest) }' <<<"$versions")
  highest=$(sed -n 's/^highest //p' <<<"$report")
  if grep '^FAIL' <<<"$report"; then status=1; fi
  if grep -qi 'glew' <<<"$symbols"; then echo "FAIL: $name names GLEW in its dynamic symbols"; status=1; fi
  echo "$name: needs $(echo $libraries | tr ' ' ','), glibc $highest at most"
done
exit "$status"
