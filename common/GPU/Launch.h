#pragma once
// launch2D(stream, width, height, kernel): queues kernel(x, y) for every pixel
// of a width × height grid on `stream`, then checks the launch. Kernels are
// functors whose call operator is TESSALINE_DEVICE; a source that launches
// them is compiled by nvcc in CUDA builds. A launch that fails ends the frame:
// the failure is logged with the file and line of the launch and thrown as a
// CudaMemoryException, whose user message goes with its error code.

#include "common/GPU/GpuErrors.h"
#include "common/GPU/Runtime.h"

#if defined(TESSALINE_GPU_BACKEND_CUDA)
#include "common/GPU/CUDA/Launch_Cuda.cuh"
#else
#include "common/GPU/CPU/Launch_CPU.h"
#endif

#include <source_location>

namespace PAVO::gpu {

/// Takes the calling thread's last error (clearing it) as the result of the
/// launch just made at `where`: a failure is logged and thrown.
inline void checkLaunch(const std::source_location& where = std::source_location::current()) {
    requireGpuSuccess(lastError(), "kernel launch", where.file_name(), static_cast<int>(where.line()));
}

template <class Kernel>
void launch2D(Stream stream, int width, int height, const Kernel& kernel,
              const std::source_location& where = std::source_location::current()) {
    if (width <= 0 || height <= 0) return;
    runGrid(stream, width, height, kernel);
    checkLaunch(where);
}

#if !defined(TESSALINE_GPU_BACKEND_CUDA)
/// Queues `work` (a pass with loops of its own, see runWork) on `stream`, then
/// checks the launch as launch2D does.
template <class Work>
void launchWork(Stream stream, Work&& work, const std::source_location& where = std::source_location::current()) {
    runWork(stream, std::forward<Work>(work));
    checkLaunch(where);
}
#endif

} // namespace PAVO::gpu
