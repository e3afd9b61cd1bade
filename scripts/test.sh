#!/usr/bin/env bash
# Set-up, build and every test. CI runs exactly this (.ci/run).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
cd "$here"
# A short, fixed fuzz run of the code that reads outside files (installed fonts, model files, the logo).
GLINTMASK_FUZZ_RUNS=${GLINTMASK_FUZZ_RUNS:-10000} scripts/fuzz.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 1500
# The GL-free and the threaded suites again under the sanitizers, each mode in its own build folder
# (build-asan/, build-tsan/); only their targets are built.
scripts/sanitize.sh asan sdk_test fx_test shader_assembly_test text_test hostile_font_test
scripts/sanitize.sh tsan text_test hostile_font_test render_threads_test
