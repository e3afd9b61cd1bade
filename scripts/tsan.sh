#!/usr/bin/env bash
# Builds the detection worker's tests with ThreadSanitizer into build-tsan (only the targets they
# need) and runs them; any data race or lock-order report fails the run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
build=${GLINTMASK_TSAN_BUILD:-build-tsan}
targets=(face_worker_test)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1" -DCMAKE_C_FLAGS="-fsanitize=thread -O1" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"
for t in "${targets[@]}"; do
  echo "tsan: $t"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/tests/face/$t" --gtest_brief=1
done
