#!/usr/bin/env bash
# Set-up, build and every test. CI runs exactly this (.ci/run).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
cd "$here"
# A short, fixed fuzz run of the code that reads outside files (installed fonts, model files, the logo).
GLINTMASK_FUZZ_RUNS=${GLINTMASK_FUZZ_RUNS:-10000} scripts/fuzz.sh
# The detection worker and its hand-off under ThreadSanitizer.
scripts/tsan.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 1500
