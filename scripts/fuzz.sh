#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for a while: the font targets seeded with the embedded fonts, the model reader with
# the embedded models, the logo decoder with small pictures of every format it reads. A crash, leak or
# sanitizer report fails
# the run and leaves the input in the build folder as fuzz-crash-<target>-*.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
#        GLINTMASK_FUZZ_RUNS=N scripts/fuzz.sh   (N inputs per target from a fixed seed and a fresh
#        corpus, as the test command runs it)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/help.sh" "$@"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
seconds=${1:-60}
build=${GLINTMASK_FUZZ_BUILD:-build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target font_scan_fuzz font_render_fuzz onnx_fuzz logo_decode_fuzz logo_fuzz_seeds \
  -j"$(nproc)"

seeds=$build/fuzz-seeds
mkdir -p "$seeds"
fonts=node_modules/@expo-google-fonts
cp "$fonts"/{anton,oswald,bebas-neue,archivo-black,share-tech-mono,vt323,press-start-2p}/400Regular/*.ttf \
   "$fonts"/be-vietnam-pro/900Black/*.ttf "$seeds"/
# one font whose glyf table is renamed "CFF ", so that the CFF set-up reads TrueType bytes
cp "$seeds"/ShareTechMono_400Regular.ttf "$seeds"/cff-from-glyf.ttf
offset=$(grep -obUa glyf "$seeds"/cff-from-glyf.ttf | head -n 1 | cut -d: -f1)
printf 'CFF ' | dd of="$seeds"/cff-from-glyf.ttf bs=1 seek="$offset" conv=notrunc status=none

model_seeds=$build/fuzz-seeds-onnx
mkdir -p "$model_seeds"
cp detect/yunet_s.onnx detect/yunet_n.onnx "$model_seeds"/
logo_seeds=$build/fuzz-seeds-logo
mkdir -p "$logo_seeds"
"$build/tests/fuzz/logo_fuzz_seeds" "$logo_seeds"

for target in font_scan_fuzz font_render_fuzz onnx_fuzz logo_decode_fuzz; do
  target_seeds=$seeds
  [ "$target" = onnx_fuzz ] && target_seeds=$model_seeds
  [ "$target" = logo_decode_fuzz ] && target_seeds=$logo_seeds
  corpus=$build/fuzz-corpus/$target
  if [ -n "${GLINTMASK_FUZZ_RUNS:-}" ]; then
    rm -rf "$corpus"
    # a well-formed but huge outline can take seconds to draw under the sanitizers: only a hang fails
    budget=(-runs="$GLINTMASK_FUZZ_RUNS" -seed=1 -timeout=60)
    span="$GLINTMASK_FUZZ_RUNS inputs"
  else
    budget=(-max_total_time="$seconds" -timeout=10)
    span="${seconds}s"
  fi
  mkdir -p "$corpus"
  echo "fuzz: $target for $span"
  "$build/tests/fuzz/$target" "$corpus" "$target_seeds" "${budget[@]}" \
    -artifact_prefix="$build/fuzz-crash-$target-" -print_final_stats=1 2>"$build/fuzz-$target.log" ||
    { tail -n 60 "$build/fuzz-$target.log"; exit 1; }
  grep -E "stat::number_of_executed_units|cov:" "$build/fuzz-$target.log" | tail -n 2
done
