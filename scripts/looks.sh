#!/usr/bin/env bash
# Renders every look over the sample photographs and assembles the labelled contact sheet
# docs/looks.png (regenerate it whenever a look changes).
#   scripts/looks.sh            faces found by the detector in each photograph, injected into the
#                               effect (bench/looks/render_looks): the same faces in every look
#   scripts/looks.sh --runner   each frame through glintmask-run and the effect's own detection
#                               pipeline (synchronous detection), as a host shows it
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
cd "$here"
if ! command -v montage >/dev/null 2>&1; then
  sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
  sudo_if_needed apt-get update -qq
  DEBIAN_FRONTEND=noninteractive sudo_if_needed apt-get install -y -qq imagemagick >/dev/null
fi

tile=400x225
photos=(.cache/photos/astronaut.png .cache/photos/messi5.jpg)
mapfile -t styles < <(build/bench/looks/render_looks --styles)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ "${1:-}" = --runner ]; then
  for i in "${!styles[@]}"; do
    for photo in "${photos[@]}"; do
      stem=$(basename "${photo%.*}")
      build/runner/glintmask-run build/host/glintmask.so --input "$photo" --frames 12 --fps 30 \
        --set Style="${styles[$i]}" --output "$tmp/run_%02d.png" >/dev/null
      mv "$tmp/run_12.png" "$(printf '%s/%s_%02d.png' "$tmp" "$stem" "$i")"
    done
  done
else
  build/bench/looks/render_looks "$tmp" "$tile" "${photos[@]}"
fi

labels=()
for i in "${!styles[@]}"; do
  for photo in "${photos[@]}"; do
    labels+=(-label "${styles[$i]}" "$(printf '%s/%s_%02d.png' "$tmp" "$(basename "${photo%.*}")" "$i")")
  done
done
mkdir -p docs
montage "${labels[@]}" -tile 4x -geometry "$tile>+4+4" -background '#202020' -fill '#e0e0e0' \
  -font DejaVu-Sans -pointsize 15 -alpha remove PNG24:docs/looks.png
echo "wrote docs/looks.png"
