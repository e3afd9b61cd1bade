#!/usr/bin/env bash
# Rewrites the golden pictures of the looks (tests/face/golden/*.png) and of whole frames
# (tests/face/golden/frames/*.png) from the current build, on purpose: run it after changing a look
# or the framework, look at the pictures, and commit them with the change.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
cmake --build build -j2 --target face_looks_test
mkdir -p tests/face/golden/frames
GLINTMASK_UPDATE_GOLDENS=1 build/tests/face/face_looks_test --gtest_filter='*Golden*'
git status --short tests/face/golden
