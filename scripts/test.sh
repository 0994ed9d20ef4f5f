#!/usr/bin/env bash
# Builds every configuration CI checks and runs the tests:
#   1. the CPU back end with all tests (unit and through our host),
#   2. the CUDA back end, compiled and linked with nvcc (nothing here runs it),
#   3. the unit and host tests under address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

echo "== CPU back end: build and test"
cmake -G Ninja -S . -B build-ci/cpu -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-ci/cpu -j"$jobs"
ctest --test-dir build-ci/cpu --output-on-failure --timeout 300 -j"$jobs"

if command -v nvcc >/dev/null 2>&1 && grep -rqs --include='*.cu' . sources common 2>/dev/null; then
  echo "== CUDA back end: compile and link"
  cmake -G Ninja -S . -B build-ci/cuda -DCMAKE_BUILD_TYPE=Release -DTESSALINE_GPU_BACKEND=cuda \
    -DTESSALINE_BUILD_TESTS=OFF -DTESSALINE_BUILD_BENCH=OFF -DTESSALINE_BUILD_HOST=OFF
  cmake --build build-ci/cuda -j"$jobs"
fi

echo "== Sanitizers: address and undefined behaviour"
cmake -G Ninja -S . -B build-ci/asan -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=ON -DTESSALINE_BUILD_BENCH=OFF
cmake --build build-ci/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-ci/asan --output-on-failure --timeout 600 -j"$jobs"
