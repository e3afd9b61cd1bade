#!/usr/bin/env bash
# The release archives as a user gets them: packed from the builds, unpacked into an empty folder,
# their contents as INSTALL.md lists them, the Linux plug-in loaded by the Linux host from the
# archive, and the Windows DLL by the Windows host under Wine. Twice packed, the same bytes.
# Usage: release_archives_test.sh SOURCE_DIR NATIVE_BUILD WINDOWS_BUILD WORK_DIR WINE
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
src=$1 native=$2 windows=$3 work=$4 wine=$5
version=$(head -n1 "$src/VERSION")
rm -rf "$work" && mkdir -p "$work/a" "$work/b" "$work/linux" "$work/windows"
"$src/scripts/make_archives.sh" "$native" "$windows" "$work/a"
"$src/scripts/make_archives.sh" "$native" "$windows" "$work/b" >/dev/null
tgz=glintmask-$version-linux-x86_64.tar.gz zip=glintmask-$version-windows-x64.zip
for f in "$tgz" "$zip"; do
  cmp "$work/a/$f" "$work/b/$f" || { echo "FAIL: $f differs between two packings"; exit 1; }
done

tar -xzf "$work/a/$tgz" -C "$work/linux"
unzip -q "$work/a/$zip" -d "$work/windows"
expect() {  # folder, then the files it must hold, nothing else
  local dir=$1; shift
  local want got
  want=$(printf '%s\n' "$@" docs/parameters.md LICENSE THIRD_PARTY_NOTICES CHANGELOG.md INSTALL.md | LC_ALL=C sort)
  got=$(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  [ "$want" = "$got" ] || { printf 'FAIL: %s holds\n%s\ninstead of\n%s\n' "$dir" "$got" "$want"; exit 1; }
}
expect "$work/linux/glintmask-$version-linux-x86_64" glintmask.so glintmask-run
expect "$work/windows/glintmask-$version-windows-x64" glintmask.dll glintmask-run.exe
grep -q "Apache License" "$work/linux/glintmask-$version-linux-x86_64/LICENSE"

first_line="plug-in \"Orvel Glintmask\" id \"OVGM\", FFGL API 2.1, version ${version%.*}, 60 parameters"
# Linux: the archive's host loads the archive's plug-in and renders a frame with it.
linux=$work/linux/glintmask-$version-linux-x86_64
# Whole outputs are read (sed -n 1p, not head): a reader that stops early would break the writer's pipe.
[ "$("$linux/glintmask-run" --version | sed -n 1p)" = "glintmask-run $version" ]
listed=$("$linux/glintmask-run" "$linux/glintmask.so" --list-params | sed -n 1p)
[ "$listed" = "$first_line" ] || { echo "FAIL: Linux listing starts with: $listed"; exit 1; }
"$linux/glintmask-run" "$linux/glintmask.so" --pattern bars --size 64x36 --output "$work/linux.png" --quiet
[ -s "$work/linux.png" ] || { echo "FAIL: no frame from the Linux archive"; exit 1; }

# What the archive's Linux binaries need of the machine they are unpacked on.
bash "$src/tests/release/linux_binaries_test.sh" "$linux/glintmask.so" "$linux/glintmask-run"

# Windows: the archive's host under Wine loads the archive's DLL.
win=$work/windows/glintmask-$version-windows-x64
listed=$("$wine" "$win/glintmask-run.exe" "$win/glintmask.dll" --list-params 2>/dev/null | sed -n 1p | tr -d '\r')
[ "$listed" = "$first_line" ] || { echo "FAIL: Windows listing starts with: $listed"; exit 1; }
"$wine" "$win/glintmask-run.exe" "$win/glintmask.dll" --pattern bars --size 64x36 --output "$work/windows.png" --quiet \
  2>/dev/null
[ -s "$work/windows.png" ] || { echo "FAIL: no frame from the Windows archive"; exit 1; }
echo "release archives: $(stat -c %s "$work/a/$tgz") and $(stat -c %s "$work/a/$zip") bytes, both load"
