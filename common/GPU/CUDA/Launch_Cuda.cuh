#pragma once
// Kernel launches on CUDA, all made here: one thread per pixel in 32 × 32
// blocks on the host's stream (threads outside the grid do nothing), and
// launches of kernels with a geometry of their own. Every kernel declares the
// largest block it is launched with (__launch_bounds__), so that the compiler
// keeps its registers within what such a block may use.

#include "common/GPU/Kernel/Device.h"

#include <utility>

namespace PAVO::gpu {

/// The block side and size of the per-pixel grids.
inline constexpr int kBlockSide = 32;
inline constexpr int kBlockThreads = kBlockSide * kBlockSide;

template <class Kernel>
__global__ void __launch_bounds__(kBlockThreads) runKernel2D(Kernel kernel, int width, int height) {
    const int x = blockIdx.x * blockDim.x + threadIdx.x;
    const int y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x < width && y < height) kernel(x, y);
}

// nvcc's launch; a runtime that runs the kernels itself (the emulated device
// of the tests) brings its own.
#if !defined(TESSALINE_KERNEL_LAUNCH)
#define TESSALINE_KERNEL_LAUNCH(kernel, grid, block, sharedBytes, stream) kernel<<<grid, block, sharedBytes, stream>>>
#endif

/// Launches `kernel` with the given geometry and dynamic shared memory on `stream`.
template <class... Parameters, class... Arguments>
void launchKernel(void (*kernel)(Parameters...), dim3 grid, dim3 block, size_t sharedBytes, Stream stream,
                  Arguments&&... arguments) {
    TESSALINE_KERNEL_LAUNCH(kernel, grid, block, sharedBytes, stream)(std::forward<Arguments>(arguments)...);
}

template <class Kernel>
void runGrid(Stream stream, int width, int height, const Kernel& kernel) {
    const dim3 block(kBlockSide, kBlockSide, 1);
    const dim3 grid((width + kBlockSide - 1) / kBlockSide, (height + kBlockSide - 1) / kBlockSide, 1);
    launchKernel(runKernel2D<Kernel>, grid, block, 0, stream, kernel, width, height);
}

} // namespace PAVO::gpu
