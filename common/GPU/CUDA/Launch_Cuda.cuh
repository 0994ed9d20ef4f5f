#pragma once
// Kernel grids on CUDA: one thread per pixel in 32 × 32 blocks on the host's
// stream; threads outside the grid do nothing.

#include "common/GPU/Device.h"

namespace PAVO::gpu {

template <class Kernel>
__global__ void runKernel2D(Kernel kernel, int width, int height) {
    const int x = blockIdx.x * blockDim.x + threadIdx.x;
    const int y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x < width && y < height) kernel(x, y);
}

template <class Kernel>
void runGrid(Stream stream, int width, int height, const Kernel& kernel) {
    const dim3 block(32, 32, 1);
    const dim3 grid((width + 31) >> 5, (height + 31) >> 5, 1);
    runKernel2D<<<grid, block, 0, stream>>>(kernel, width, height);
}

} // namespace PAVO::gpu
