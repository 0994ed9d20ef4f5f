#!/usr/bin/env bash
# Builds the preset reader's libFuzzer target with clang and runs it.
#   scripts/fuzz-presets.sh [SECONDS]   (default 60)
# The corpus grows in build-fuzz/corpus; the shipped looks and the seeds of
# tests/presets/fuzz start it. Findings are written to build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

scripts/install-deps.sh
cmake -G Ninja -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTESSALINE_FUZZ=ON \
  -DTESSALINE_BUILD_BENCH=OFF -DTESSALINE_BUILD_HOST=OFF >/dev/null
cmake --build build-fuzz --target fuzz_preset_reader -j2

mkdir -p build-fuzz/corpus build-fuzz/findings
cp tests/presets/fuzz/seeds/*.xml build-fuzz/corpus/
find resources/presets -name '*.xml' -exec cp --backup=numbered {} build-fuzz/corpus/ \;
exec build-fuzz/tests/presets/fuzz_preset_reader -max_total_time="$seconds" -max_len=65536 \
  -dict=tests/presets/fuzz/preset.dict -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus
