#pragma once
// Kernel grids on the CPU runtime: the kernel functor runs for every pixel,
// row by row, on the runtime's threads, in order with its stream's other work.
// The loop over a row is built for the baseline x86-64, x86-64-v3 (AVX2, FMA)
// and x86-64-v4 (AVX-512), chosen once when the library is loaded; kernels
// written branch-free vectorise across the pixels of a row.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/Device.h"
#include "common/GPU/Runtime.h"

#include <utility>

namespace PAVO::gpu {

namespace detail {
template <class Kernel>
TESSALINE_CPU_DISPATCHED void runRows(const Kernel& kernel, int width, int begin, int end) {
    // A copy of its own: the kernel's values (scale factors, image pointers)
    // then cannot alias the pixels it writes, so they stay in registers.
    const Kernel local = kernel;
    for (int y = begin; y < end; ++y)
        for (int x = 0; x < width; ++x) local(x, y);
}
} // namespace detail

/// Queues `work`, a launch that runs loops of its own on the runtime's threads
/// (the passes of the filters), on `stream`: the views it holds were taken when
/// it was queued, and it runs in order with the stream's other work.
template <class Work>
void runWork(Stream stream, Work&& work) {
    if (const int failure = cpu::detail::takeLaunchFailure(); failure != kSuccess) {
        cpu::detail::record(failure);
        return;
    }
    cpu::enqueue(stream, std::forward<Work>(work));
}

/// Queues the grid on `stream` as CUDA would accept it: taller grids than a
/// GPU launches fail with its configuration error and run nothing.
template <class Kernel>
void runGrid(Stream stream, int width, int height, const Kernel& kernel) {
    if (height > cpu::kMaxLaunchRows) {
        cpu::detail::record(kErrorInvalidConfiguration);
        return;
    }
    runWork(stream, [kernel, width, height] {
        cpu::parallelRows(height, [&](int begin, int end) { detail::runRows(kernel, width, begin, end); });
    });
}

} // namespace PAVO::gpu
