#!/usr/bin/env bash
# Packs built plug-ins and hosts into the release archives (scripts/package.sh builds them first):
#   scripts/make_archives.sh NATIVE_BUILD WINDOWS_BUILD OUT_DIR
# Each archive has one top folder, glintmask-VERSION-SYSTEM/, with the plug-in, the headless host,
# LICENSE, THIRD_PARTY_NOTICES, CHANGELOG.md, INSTALL.md and docs/parameters.md. File times, owners
# and order are fixed, so the same builds give the same bytes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -eq 3 ] || { echo "usage: scripts/make_archives.sh NATIVE_BUILD WINDOWS_BUILD OUT_DIR" >&2; exit 2; }
native=$(cd "$1" && pwd) windows=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
version=$(head -n1 "$here/VERSION")
stamp=$(git -C "$here" log -1 --format=%ct 2>/dev/null || echo 0)  # the release's own time
for f in "$native/host/glintmask.so" "$native/runner/glintmask-run" "$windows/host/glintmask.dll" \
  "$windows/runner/glintmask-run.exe"; do
  [ -s "$f" ] || { echo "make_archives: $f is missing: build first (scripts/package.sh)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# stage SYSTEM PLUGIN HOST: the archive's folder in $work
stage() {
  local dir=$work/glintmask-$version-$1
  mkdir -p "$dir/docs"
  cp "$2" "$3" "$dir/"
  cp "$here/LICENSE" "$here/THIRD_PARTY_NOTICES" "$here/CHANGELOG.md" "$here/INSTALL.md" "$dir/"
  cp "$here/docs/parameters.md" "$dir/docs/"
  chmod 0644 "$dir"/* "$dir"/docs/* 2>/dev/null || true
  chmod 0755 "$dir" "$dir/docs" "$dir/$(basename "$3")"
  find "$dir" -exec touch -h -d "@$stamp" {} +
}

stage linux-x86_64 "$native/host/glintmask.so" "$native/runner/glintmask-run"
strip --strip-unneeded "$work/glintmask-$version-linux-x86_64/glintmask.so" "$work/glintmask-$version-linux-x86_64/glintmask-run"
touch -d "@$stamp" "$work/glintmask-$version-linux-x86_64/"glintmask*
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$stamp" -C "$work" \
  -cf - "glintmask-$version-linux-x86_64" | gzip -n -9 >"$out/glintmask-$version-linux-x86_64.tar.gz"

stage windows-x64 "$windows/host/glintmask.dll" "$windows/runner/glintmask-run.exe"
rm -f "$out/glintmask-$version-windows-x64.zip"
(cd "$work" && find "glintmask-$version-windows-x64" | LC_ALL=C sort | TZ=UTC zip -X -q -9 -@ "$out/glintmask-$version-windows-x64.zip")

for f in "$out/glintmask-$version-linux-x86_64.tar.gz" "$out/glintmask-$version-windows-x64.zip"; do
  echo "$(basename "$f")  $(stat -c %s "$f") bytes"
done
