#!/usr/bin/env bash
# The main job: builds Tessaline and our host, renders the built-in sample chart
# and writes the result with a before/after picture into out/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSALINE_BUILD_TESTS=OFF -DTESSALINE_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"

mkdir -p out
build/bin/tessaline-render builtin:chart out/chart_tessaline.exr --before-after out/chart_before_after.png "$@"
echo "Wrote out/chart_tessaline.exr and out/chart_before_after.png"
