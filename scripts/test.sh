#!/usr/bin/env bash
# Set-up, build and every test. CI runs exactly this (.ci/run).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/setup.sh"
cd "$here"
# A short, fixed fuzz run of the code that reads outside files (installed fonts, model files, the logo).
GLINTMASK_FUZZ_RUNS=${GLINTMASK_FUZZ_RUNS:-10000} scripts/fuzz.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 1500
# The GL-free and the threaded suites again under the sanitizers, each mode in its own build folder
# (build-asan/, build-tsan/); only their targets are built. Under both also the headless host's
# suite: pictures and the video paths (audio copied and encoded, interrupted, cut-short and partial
# inputs) through an instrumented host and plug-in.
# (The detector's suites run without stack-use-after-return detection: see glintmask_runs_detector.)
scripts/sanitize.sh asan sdk_test fx_test shader_assembly_test text_test hostile_font_test \
  detect_golden_test detect_facedetect_cnn_test detect_engine_test detect_kernels_test detect_vote_test detect_onnx_test \
  runner_test
scripts/sanitize.sh tsan text_test hostile_font_test render_threads_test face_worker_test runner_test
# The Windows build under Wine: when asked for (GLINTMASK_WINDOWS=1, as CI does), or when the
# cross-compiler, Wine and Xvfb are all installed and it is not turned off (GLINTMASK_WINDOWS=0).
windows_tools=1
for tool in x86_64-w64-mingw32-g++-posix wine Xvfb; do command -v "$tool" >/dev/null 2>&1 || windows_tools=0; done
if [ "${GLINTMASK_WINDOWS:-}" = 1 ] || { [ "${GLINTMASK_WINDOWS:-}" != 0 ] && [ "$windows_tools" = 1 ]; }; then
  scripts/test-windows.sh
fi
