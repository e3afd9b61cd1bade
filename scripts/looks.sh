#!/usr/bin/env bash
# Renders every look over the sample photographs and assembles the labelled contact sheet
# docs/looks.png (regenerate it whenever a look changes).
#   scripts/looks.sh             each photograph through glintmask-run as a host shows it: the
#                                plug-in's own detection at its default settings, the settled look
#                                (a second of frames, the last one kept)
#   scripts/looks.sh --injected  the faces the detector finds in each photograph at the photograph's
#                                own size, injected into the effect (bench/looks/render_looks): the
#                                same faces in every look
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

if [ "${1:-}" = --injected ]; then
  build/bench/looks/render_looks "$tmp" "$tile" "${photos[@]}"
else
  for i in "${!styles[@]}"; do
    for photo in "${photos[@]}"; do
      stem=$(basename "${photo%.*}")
      build/runner/glintmask-run build/host/glintmask.so --input "$photo" --quiet --set Style="${styles[$i]}" \
        --output "$(printf '%s/%s_%02d.png' "$tmp" "$stem" "$i")" >/dev/null
    done
  done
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
