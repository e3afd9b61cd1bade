#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine, then configures and builds.
# Idempotent: apt-get runs only when a package is missing, npm only when the lock changed,
# test photos are fetched once into .cache/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

apt_packages=(
  build-essential cmake pkg-config
  libglew-dev libstb-dev libegl-dev libegl1 libegl-mesa0 libgl1-mesa-dri libgbm1
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg62-turbo-dev
  unicode-data glslang-tools
  clang libclang-rt-14-dev
  ffmpeg
)

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js and npm may come from elsewhere than Debian (npm ships inside some nodejs builds).
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_if_needed apt-get update -qq
  DEBIAN_FRONTEND=noninteractive sudo_if_needed apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The Windows cross-build and its tests under Wine (scripts/test-windows.sh), only when asked for with
# GLINTMASK_WINDOWS=1 (CI sets it): large packages that the plain build does not need, and zip for the
# release archives. Wine's recommended extras (fonts, sound, Mono and Gecko installers) are not needed.
if [ "${GLINTMASK_WINDOWS:-}" = 1 ]; then
  windows_missing=()
  for p in g++-mingw-w64-x86-64-posix wine wine64 xvfb zip unzip; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || windows_missing+=("$p")
  done
  if [ ${#windows_missing[@]} -gt 0 ]; then
    echo "setup: installing ${windows_missing[*]}"
    sudo_if_needed apt-get update -qq
    DEBIAN_FRONTEND=noninteractive sudo_if_needed apt-get install -y -qq --no-install-recommends \
      "${windows_missing[@]}" >/dev/null
  fi
fi

# Fonts and the face-detection model, pinned by package-lock.json.
stamp=node_modules/.glintmask-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi

# Test photographs shipped inside Debian packages: downloaded, unpacked into .cache/, never installed.
fetch_from_deb() {  # package, path inside the package, file name in .cache/photos
  local pkg=$1 inner=$2 name=$3 dest=.cache/photos
  [ -s "$dest/$name" ] && return 0
  mkdir -p "$dest"
  local tmp; tmp=$(mktemp -d)
  ( cd "$tmp" && apt-get download -qq "$pkg" 2>/dev/null ) || {
    sudo_if_needed apt-get update -qq
    ( cd "$tmp" && apt-get download -qq "$pkg" )
  }
  dpkg-deb --fsys-tarfile "$tmp"/"$pkg"_*.deb | tar -x -C "$tmp" "./$inner"
  cp "$tmp/$inner" "$dest/$name"
  rm -rf "$tmp"
}
fetch_from_deb python3-skimage usr/lib/python3/dist-packages/skimage/data/astronaut.png astronaut.png
fetch_from_deb opencv-doc usr/share/doc/opencv-doc/examples/data/messi5.jpg messi5.jpg

build_type=${GLINTMASK_BUILD_TYPE:-Release}
cmake -S . -B build -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build build -j"$(nproc)"
