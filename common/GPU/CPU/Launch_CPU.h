#pragma once
// Kernel launch on the CPU runtime: the kernel functor runs for every pixel of
// a width × height grid, row by row, on the runtime's threads. The inner loop is
// a plain loop over x the compiler can vectorise.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/Device.h"

namespace PAVO::gpu {

template <class Kernel>
void launch2D(Stream, int width, int height, const Kernel& kernel) {
    if (width <= 0 || height <= 0) return;
    cpu::parallelRows(height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            for (int x = 0; x < width; ++x) kernel(x, y);
    });
}

} // namespace PAVO::gpu
