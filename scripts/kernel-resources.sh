#!/usr/bin/env bash
# The CUDA kernels' registers and shared memory, as ptxas reports them
# (nvcc -Xptxas -v), for every architecture built; a kernel that cannot launch
# with its block size fails the check.
#
#   kernel-resources.sh record COMPILE-COMMAND...
#       The CUDA compiler launcher (CMAKE_CUDA_COMPILER_LAUNCHER): runs the
#       compile and keeps its ptxas report beside its object (OBJECT.ptxas), so
#       that the reports stay those of the objects built, incremental builds too.
#   kernel-resources.sh check BUILD-DIR
#       Prints every kernel of the reports under BUILD-DIR and fails when one
#       needs more registers or shared memory than its block may have.
set -euo pipefail

# What a block may use on every architecture from 7.5 on: 65536 registers,
# allocated per warp in units of 256, and 48 KiB of shared memory (static and
# dynamic) without opting in to more.
readonly kRegistersPerBlock=65536 kRegisterUnit=256 kSharedPerBlock=49152

record() {
  local object="" previous=""
  for arg in "$@"; do
    [ "$previous" = -o ] && object=$arg
    previous=$arg
  done
  local report=${object:-/dev/null}.ptxas status=0
  "$@" 2>"$report" || status=$?
  # The build log keeps everything but the report itself.
  grep -v -e '^ptxas info' -e 'bytes stack frame' "$report" >&2 || true
  return $status
}

check() {
  local reports
  mapfile -t reports < <(find "$1" -name '*.ptxas' | sort)
  if ((${#reports[@]} == 0)); then
    echo "kernel-resources: no ptxas reports under $1 (configure with the record launcher and -Xptxas=-v)" >&2
    return 1
  fi
  # One line per kernel and architecture: arch, registers, static shared
  # memory, stack and spilled bytes, and the kernel's name, demangled.
  awk '
    /Compiling entry function/ {
      split($0, quoted, "'\''"); name = quoted[2]; arch = quoted[4]; stack = 0; spills = 0; next
    }
    name != "" && /bytes stack frame/ { stack = $1; spills = $5 + $9; next }
    name != "" && /Used [0-9]+ registers/ {
      registers = 0; shared = 0
      for (i = 1; i <= NF; i++) {
        if ($(i + 1) ~ /^registers/) registers = $i
        if ($(i + 1) == "bytes" && $(i + 2) ~ /^smem/) shared = $i
      }
      printf "%s\t%s\t%s\t%s\t%s\t%s\n", arch, registers, shared, stack, spills, name
      name = ""
    }' "${reports[@]}" | sort -u | c++filt | awk -F'\t' -v registersPerBlock=$kRegistersPerBlock \
    -v registerUnit=$kRegisterUnit -v sharedPerBlock=$kSharedPerBlock '
    # The block each kernel is launched with: the per-pixel grids of
    # common/GPU/CUDA/Launch_Cuda.cuh (kBlockThreads) and the Gaussian passes
    # of common/GPU/Filters/GaussianPasses_Cuda.cuh (kGaussianTile threads,
    # kTileElements of the pixel type in dynamic shared memory).
    function block(name) {
      threads = 0; dynamic = 0
      if (name ~ /PAVO::gpu::runKernel2D</) { threads = 1024; return 1 }
      if (match(name, /k_gaussianFilter[HV]<[a-z0-9]+[,>]/)) {
        type = substr(name, RSTART + 18, RLENGTH - 19)
        bytes = type == "float" ? 4 : (type == "float2" ? 8 : (type == "float4" ? 16 : 0))
        threads = 1024; dynamic = 3 * 1024 * bytes
        return bytes > 0
      }
      return 0
    }
    BEGIN { printf "%-7s %5s %7s %7s %7s %6s  %s\n", "arch", "regs", "smem", "dynamic", "threads", "spill", "kernel" }
    {
      arch = $1; registers = $2; shared = $3; spills = $5; name = $6
      short = length(name) > 110 ? substr(name, 1, 107) "..." : name
      if (!block(name)) {
        printf "%-7s %5d %7d %7s %7s %6d  %s  <- no block size known for this kernel\n", arch, registers, shared, "?", "?", spills, short
        failed = 1; next
      }
      perWarp = int((registers * 32 + registerUnit - 1) / registerUnit) * registerUnit
      verdict = ""
      if (perWarp * threads / 32 > registersPerBlock) verdict = verdict "  <- too many registers for " threads " threads"
      if (shared + dynamic > sharedPerBlock) verdict = verdict "  <- too much shared memory"
      if (verdict != "") failed = 1
      printf "%-7s %5d %7d %7d %7d %6d  %s%s\n", arch, registers, shared, dynamic, threads, spills, short, verdict
      kernels++
    }
    END {
      if (failed) { print "kernel-resources: a kernel cannot launch with its block size" > "/dev/stderr"; exit 1 }
      printf "kernel-resources: %d kernels launch with their block sizes\n", kernels
    }'
}

case ${1:-} in
  record) shift; record "$@" ;;
  check) check "${2:?kernel-resources.sh check BUILD-DIR}" ;;
  *) echo "usage: kernel-resources.sh record COMPILE-COMMAND... | check BUILD-DIR" >&2; exit 2 ;;
esac
