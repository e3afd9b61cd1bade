#!/usr/bin/env bash
# Every GL program the plug-in can build, as glintmask-shaders writes it, through the Khronos
# reference front end: each stage compiled as GLSL 4.10 core and the two linked, as another driver's
# compiler would take them. Fails naming every program the front end rejects, with its first lines.
# Usage: reference_front_end_test.sh GLINTMASK_SHADERS
set -euo pipefail
shaders_tool=$1
command -v glslangValidator >/dev/null || { echo "glslangValidator is missing: scripts/setup.sh installs glslang-tools" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$shaders_tool" --out "$out"
programs=0 rejected=0
for vert in "$out"/*.vert; do
  name=$(basename "$vert" .vert)
  programs=$((programs + 1))
  for stage in vert frag; do
    if [ "$(head -n 1 "$out/$name.$stage")" != "#version 410 core" ]; then
      echo "$name.$stage: does not start with #version 410 core"
      rejected=$((rejected + 1))
    fi
  done
  if ! said=$(glslangValidator -l "$out/$name.vert" "$out/$name.frag" 2>&1); then
    echo "$name: rejected"
    echo "$said" | grep -E "ERROR|error" | head -n 5
    rejected=$((rejected + 1))
  fi
done
echo "$programs programs through glslangValidator, $rejected rejected"
[ "$programs" -gt 0 ] && [ "$rejected" -eq 0 ]
