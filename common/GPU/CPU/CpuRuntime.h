#pragma once
// The CPU runtime that stands in for CUDA on machines without an NVIDIA GPU:
// its thread pool (ThreadPool.h), its streams, events and memory (those of a
// device in the host's threads, common/GPU/Hosted), and what its launches and
// images need of them.
//
// Work queued on a stream runs at once on the calling thread by default, or,
// with the environment variable TESSALINE_CPU_RUNTIME=async, later on the
// stream's own worker, as on a GPU (common/GPU/Hosted/Streams.h).

#include "common/GPU/CPU/ThreadPool.h"
#include "common/GPU/Kernel/Device.h"

#include <functional>

/// Marks a function whose loops are built for baseline x86-64, x86-64-v3
/// (AVX2, FMA) and x86-64-v4 (AVX-512: twice the lanes and registers, which
/// the colour curves' long branch-free chains need); the best is chosen once,
/// when the library loads.
/// Builds without CPU variants (thread sanitizer builds) have the baseline one.
#if defined(TESSALINE_CPU_VARIANTS)
#define TESSALINE_CPU_DISPATCHED __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define TESSALINE_CPU_DISPATCHED
#endif

namespace PAVO::gpu::cpu {

/// Whether work runs later on its stream's worker. Switching waits for all
/// work queued so far.
void setAsynchronous(bool on);
bool asynchronous();

/// Runs `work` on `stream` in order with the stream's other work: at once in
/// the synchronous mode, on the stream's worker in the asynchronous one. An
/// unknown stream runs nothing and gives kErrorInvalidResourceHandle.
int enqueue(Stream stream, std::function<void()> work);

/// The largest image side and launch the runtime accepts, as on a current GPU:
/// images up to 32768 pixels per side, launches up to 65535 blocks of 32 rows.
inline constexpr int kMaxImageExtent = 32768;
inline constexpr int kMaxLaunchRows = 65535 * 32;

} // namespace PAVO::gpu::cpu
