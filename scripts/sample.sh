#!/usr/bin/env bash
# Set-up, build, then render the sample photograph through the built plug-in into out/sample.png.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
cd "$here"
mkdir -p out
build/runner/glintmask-run build/host/glintmask.so \
  --input .cache/photos/astronaut.png --output out/sample.png --size 1280x720 \
  --frames 1 --fps 30 --set Style=Surveillance "$@"
echo "wrote out/sample.png"
