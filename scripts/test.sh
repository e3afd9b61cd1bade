#!/usr/bin/env bash
# Set-up, build and every test. CI runs exactly this (.ci/run).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
cd "$here"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 1500
