#!/usr/bin/env bash
# Builds the configurations CI checks and runs the tests, in stages:
#   cpu         the CPU back end with all tests (unit, through our host, tessaline-opencue's), optimised as
#               users build it (scripts/demo.sh, the README), so that -O3-only warnings fail here,
#   emulated    the CUDA sources built by the host compiler on the emulated CUDA device of the tests
#               (common/GPU/Emulated; no nvcc needed): the engine, plug-in and host tests with the
#               look renders, and the filter table against the CPU back end (ctest label cuda-emulated),
#   cuda        the CUDA back end, compiled and linked with nvcc (no GPU here runs it); every
#               kernel's registers and shared memory are printed for every architecture built
#               and must fit its block size; its bundle's CPU renderer must render as a CPU
#               bundle does,
#   sanitizers  the unit and host tests under address and undefined-behaviour sanitizers,
#   thread      the unit, engine and host tests under the thread sanitizer (suppressions only
#               for the image library's own threads: tests/tsan.supp),
#   fuzz        the preset reader's fuzz target, built with clang and run for 30 seconds,
#   format      every C++ and CUDA source of ours in the house format (.clang-format); the OpenFX
#               headers under ofx/include keep the standard's own layout; tessaline-opencue's
#               Python (farm/) checked by ruff (pinned here, from PyPI, in a Python environment
#               of its own in build-ci/ruff) with the rules of farm/pyproject.toml.
#
#   scripts/test.sh              # all seven; cuda is skipped where nvcc is not installed
#   scripts/test.sh cuda         # only the stages named; a named cuda stage needs nvcc
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
(($#)) || stages=(format cpu emulated cuda sanitizers thread fuzz)
for stage in "${stages[@]}"; do
  case $stage in
    format | cpu | emulated | cuda | sanitizers | thread | fuzz) ;;
    *) echo "test.sh: unknown stage '$stage' (format, cpu, emulated, cuda, sanitizers, thread, fuzz)" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh
jobs=$(nproc)

cpu() {
  cmake -G Ninja -S . -B build-ci/cpu -DCMAKE_BUILD_TYPE=Release
  cmake --build build-ci/cpu -j"$jobs"
  ctest --test-dir build-ci/cpu --output-on-failure --timeout 300 -j"$jobs"
}

emulated() {
  # Only the tests that run the CUDA sources: no benchmarks, no farm tool.
  cmake -G Ninja -S . -B build-ci/emulated -DCMAKE_BUILD_TYPE=Release -DTESSALINE_GPU_BACKEND=emulated \
    -DTESSALINE_BUILD_BENCH=OFF -DTESSALINE_BUILD_FARM=OFF -DTESSALINE_PYTHON_TESTS=OFF
  cmake --build build-ci/emulated -j"$jobs"
  ctest --test-dir build-ci/emulated --output-on-failure --timeout 300 -j"$jobs" -L cuda-emulated
}

cuda() {
  local nvcc
  nvcc=$(command -v nvcc || echo /usr/local/cuda/bin/nvcc)
  if [ ! -x "$nvcc" ]; then
    if ((named)); then echo "test.sh: the cuda stage needs nvcc, which is not installed" >&2; return 1; fi
    echo "skipped: nvcc is not installed"
    return 0
  fi
  # ptxas reports each kernel's resources; the launcher keeps each object's report.
  cmake -G Ninja -S . -B build-ci/cuda -DCMAKE_BUILD_TYPE=Release -DTESSALINE_GPU_BACKEND=cuda \
    -DCMAKE_CUDA_COMPILER="$nvcc" -DCMAKE_CUDA_ARCHITECTURES=86 -DTESSALINE_BUILD_TESTS=OFF -DTESSALINE_BUILD_BENCH=OFF \
    -DTESSALINE_BUILD_FARM=OFF -DCMAKE_CUDA_FLAGS=-Xptxas=-v \
    -DCMAKE_CUDA_COMPILER_LAUNCHER="$PWD/scripts/kernel-resources.sh;record"
  cmake --build build-ci/cuda -j"$jobs"
  scripts/kernel-resources.sh check build-ci/cuda
  # A host without CUDA gets from the CUDA bundle, through the CPU renderer it
  # carries, the very frame a CPU bundle renders.
  local look=(-q --host-profile ofx14 --set "preset_global=[PAVO] Gentle 35mm" builtin:chart:320x180)
  build-ci/cuda/bin/tessaline-render --bundle build-ci/cuda/Tessaline.ofx.bundle "${look[@]}" build-ci/cuda/cuda-bundle.exr
  build-ci/cuda/bin/tessaline-render --bundle build-ci/cuda/cpu-renderer/Tessaline.ofx.bundle "${look[@]}" \
    build-ci/cuda/cpu-bundle.exr
  cmp build-ci/cuda/cuda-bundle.exr build-ci/cuda/cpu-bundle.exr
}

sanitizers() {
  # tessaline-opencue's tests and the colour-science cross-check (Python) run in the cpu stage.
  cmake -G Ninja -S . -B build-ci/asan -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=ON -DTESSALINE_BUILD_BENCH=OFF \
    -DTESSALINE_BUILD_FARM=OFF -DTESSALINE_PYTHON_TESTS=OFF
  cmake --build build-ci/asan -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-ci/asan --output-on-failure --timeout 600 -j"$jobs"
}

thread() {
  cmake -G Ninja -S . -B build-ci/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_THREAD_SANITIZE=ON \
    -DTESSALINE_BUILD_BENCH=OFF -DTESSALINE_BUILD_FARM=OFF -DTESSALINE_PYTHON_TESTS=OFF
  cmake --build build-ci/tsan -j"$jobs"
  TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp" \
    ctest --test-dir build-ci/tsan --output-on-failure --timeout 600 -j"$jobs" --label-exclude display
}

fuzz() {
  scripts/fuzz-presets.sh 30
}

ruff_version=0.17.7

format() {
  git ls-files -z '*.c' '*.cpp' '*.h' '*.cu' '*.cuh' ':!:ofx/include/**' | xargs -0 clang-format --dry-run --Werror
  local venv=build-ci/ruff
  if [ "$(cat "$venv/ruff-version" 2>/dev/null)" != "$ruff_version" ]; then
    python3 -m venv --clear "$venv"
    "$venv/bin/python" -m pip --quiet --disable-pip-version-check --no-input install "ruff==$ruff_version"
    echo "$ruff_version" >"$venv/ruff-version"
  fi
  "$venv/bin/ruff" check --no-cache farm/
}

named=$#
for stage in "${stages[@]}"; do
  echo "== $stage"
  start=$SECONDS
  "$stage"
  echo "== $stage: done in $((SECONDS - start)) s"
done
