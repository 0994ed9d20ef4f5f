#!/usr/bin/env bash
# The main job: builds Tessaline and our host, renders the built-in sample chart
# with the shipped look "Gentle 35mm" (diffusion, halation and grain) and writes
# the result with a before/after picture into out/, then renders the chart as a
# short numbered sequence with progress into out/sequence/ (the grain moves from
# frame to frame). Extra arguments are passed to tessaline-render.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=Release -DTESSALINE_BUILD_TESTS=OFF -DTESSALINE_BUILD_BENCH=OFF \
  -DTESSALINE_BUILD_FARM=OFF
cmake --build build -j"$(nproc)"

look=(--set "preset_global=[PAVO] Gentle 35mm")

mkdir -p out
build/bin/tessaline-render builtin:chart out/chart_tessaline.exr --before-after out/chart_before_after.png "${look[@]}" "$@"
echo "Wrote out/chart_tessaline.exr and out/chart_before_after.png"

# Each frame renders at its own number as its time.
build/bin/tessaline-render --frames 1001-1004 builtin:chart out/sequence/chart.####.exr "${look[@]}" "$@"
echo "Wrote out/sequence/chart.1001.exr to chart.1004.exr"
