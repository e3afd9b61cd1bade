#!/usr/bin/env bash
# Builds the release archives into dist/, named after the VERSION file:
#   dist/glintmask-VERSION-linux-x86_64.tar.gz   glintmask.so, glintmask-run and the notes
#   dist/glintmask-VERSION-windows-x64.zip       glintmask.dll, glintmask-run.exe and the notes
# Installs what is missing (the Windows cross-compiler too), builds both, then packs them
# (scripts/make_archives.sh). The archives repeat byte for byte from the same builds.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
GLINTMASK_WINDOWS=1 scripts/setup.sh
scripts/build-windows.sh
scripts/make_archives.sh build build-windows dist
