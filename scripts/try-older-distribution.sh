#!/usr/bin/env bash
# Runs the built Linux binaries on an older distribution's system libraries: Debian 11's glibc 2.31,
# libstdc++ 10 and Mesa 20.3, unpacked from Debian's own packages into .cache/bullseye/ (about 40 MB,
# downloaded once; nothing is installed). The headless host and the plug-in are started through that
# glibc's loader with only those libraries, render the astronaut photograph, and the frame is compared
# with the same render on this machine. Needs network access to Debian's package servers, so it is a
# check to run by hand before a release, not part of the test command.
# Usage: scripts/try-older-distribution.sh [BUILD_DIR]   (default: build)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
build=${1:-build}
for f in "$build/runner/glintmask-run" "$build/host/glintmask.so" "$build/tools/glintmask_image_compare" \
  .cache/photos/astronaut.png; do
  [ -e "$f" ] || { echo "try-older-distribution: $f is missing: run scripts/setup.sh first" >&2; exit 1; }
done

mirror=http://deb.debian.org/debian
root=.cache/bullseye/root
if [ ! -e "$root/lib/x86_64-linux-gnu/libc.so.6" ]; then
  mkdir -p .cache/bullseye/debs
  curl -fsS "$mirror/dists/bullseye/main/binary-amd64/Packages.xz" | xz -d >.cache/bullseye/Packages
  # The packages that the loader, EGL and Mesa's software renderer need, with what they depend on.
  python3 - .cache/bullseye/Packages libc6 libegl1 libgl1 libegl-mesa0 libgl1-mesa-dri libgbm1 \
    >.cache/bullseye/files <<'EOF'
import sys
packages, current = {}, {}
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    line = line.rstrip("\n")
    if not line:
        if current:
            packages.setdefault(current["Package"], current)
        current = {}
    elif not line.startswith(" "):
        key, _, value = line.partition(": ")
        current[key] = value
provided = {}
for name, fields in packages.items():
    for item in fields.get("Provides", "").split(","):
        if item.strip():
            provided.setdefault(item.strip().split(" ")[0], name)
skip = {"debconf", "debconf-2.0", "libc-bin", "dpkg", "perl-base", "install-info", "libcrypt1", "libgcc1"}
wanted, seen = list(sys.argv[2:]), set()
while wanted:
    name = wanted.pop()
    name = name if name in packages else provided.get(name, "")
    if not name or name in seen or name in skip:
        continue
    seen.add(name)
    for field in ("Depends", "Pre-Depends"):
        for alternatives in packages[name].get(field, "").split(","):
            first = alternatives.split("|")[0].strip().split(" ")[0].split(":")[0]
            if first:
                wanted.append(first)
for name in sorted(seen):
    print(packages[name]["Filename"])
EOF
  while read -r file; do
    deb=.cache/bullseye/debs/$(basename "$file")
    [ -s "$deb" ] || curl -fsS -o "$deb" "$mirror/$file"
    dpkg-deb -x "$deb" "$root"
  done <.cache/bullseye/files
fi

libs=$here/$root/lib/x86_64-linux-gnu:$here/$root/usr/lib/x86_64-linux-gnu
old() {
  env -i PATH=/usr/bin:/bin HOME="$work" LIBGL_DRIVERS_PATH="$here/$root/usr/lib/x86_64-linux-gnu/dri" \
    __EGL_VENDOR_LIBRARY_DIRS="$here/$root/usr/share/glvnd/egl_vendor.d" \
    "$here/$root/lib/x86_64-linux-gnu/ld-linux-x86-64.so.2" --library-path "$libs" "$@"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "glibc: $(old "$here/$root/lib/x86_64-linux-gnu/libc.so.6" | sed -n 1p)"
old "$build/runner/glintmask-run" --version | sed -n 1p
old "$build/runner/glintmask-run" "$build/host/glintmask.so" --list-params | sed -n 1p
render=(--input .cache/photos/astronaut.png --size 640x360 --frames 24 --set Style=Surveillance --quiet)
old "$build/runner/glintmask-run" "$build/host/glintmask.so" "${render[@]}" --output "$work/old_%02d.png"
"$build/runner/glintmask-run" "$build/host/glintmask.so" "${render[@]}" --output "$work/new_%02d.png"
"$build/tools/glintmask_image_compare" "$work/old_24.png" "$work/new_24.png"
echo "try-older-distribution: the binaries run on Debian 11's glibc and Mesa and draw the same frame"
