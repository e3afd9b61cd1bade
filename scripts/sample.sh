#!/usr/bin/env bash
# Set-up, build, then render two samples through the built plug-in (glintmask-run finds every
# frame's faces before drawing it and runs the plug-in on the frame's own time):
#   out/sample.png  the astronaut photograph in the Surveillance look (box, brackets, hex tag)
#   out/crowd.png   messi5.jpg in the Crowd Color look, faces named from the Names list
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
cd "$here"
mkdir -p out

# Faces fade in over about 20 frames: a photograph into one picture file is rendered for --frames
# frames and only the last is written.
render() {
  local output=$1
  shift
  build/runner/glintmask-run build/host/glintmask.so --size 1280x720 --frames 24 --fps 30 --output "$output" "$@"
  echo "wrote $output"
}
render out/sample.png --input .cache/photos/astronaut.png --set Style=Surveillance "$@"
render out/crowd.png --input .cache/photos/messi5.jpg --set Style="Crowd Color" --set Label_Mode=Names \
  --set Names="Leo, Ana, Ben, Cleo, Dan, Eve, Finn, Gus, Ida, Jon" --set Font="Share Tech Mono (Orvel)" "$@"
