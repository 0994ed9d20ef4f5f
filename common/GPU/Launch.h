#pragma once
// launch2D(stream, width, height, kernel): runs kernel(x, y) for every pixel of
// a width × height grid, then checks the launch; a failure is logged with the
// file and line of the call (launch errors never stop a frame). Kernels are
// functors whose call operator is TESSALINE_DEVICE; a source that launches them
// is compiled by nvcc in CUDA builds.

#include "common/GPU/GpuErrors.h"
#include "common/GPU/Runtime.h"

#if defined(TESSALINE_GPU_BACKEND_CUDA)
#include "common/GPU/CUDA/Launch_Cuda.cuh"
#else
#include "common/GPU/CPU/Launch_CPU.h"
#endif

#include <source_location>

namespace PAVO::gpu {

template <class Kernel>
void launch2D(Stream stream, int width, int height, const Kernel& kernel,
              const std::source_location& where = std::source_location::current()) {
    if (width <= 0 || height <= 0) return;
    runGrid(stream, width, height, kernel);
    checkCudaError(lastError(), where.file_name(), static_cast<int>(where.line()));
}

} // namespace PAVO::gpu
