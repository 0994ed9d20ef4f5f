// Launches on the emulated device: checked as the device checks them, queued
// on their stream, and run there a block at a time, one grid at a time on the
// whole device (blocks share the fibers' stacks and the tracking of image
// accesses). A kernel's fault ends its grid and leaves the device's sticky
// error.

#include "common/GPU/Emulated/Execution.h"

#include "common/GPU/Hosted/DeviceState.h"
#include "common/GPU/Hosted/Streams.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace PAVO::cuda_emulation {

namespace {

/// What one block may use: threads, threads per side, shared memory.
constexpr unsigned kMaxThreads = 1024;
constexpr unsigned kMaxBlockSide[3] = {1024, 1024, 64};
constexpr unsigned kMaxGrid[3] = {2147483647u, 65535u, 65535u};
constexpr size_t kMaxSharedBytes = 48 * 1024;

std::mutex deviceMutex;
Running now;
bool faulted = false;

/// The largest block the kernel takes: its code's alignment (its
/// __launch_bounds__, see Types.h), at most the device's.
unsigned launchBound(const void* code) {
    const auto address = reinterpret_cast<uintptr_t>(code);
    const uintptr_t alignment = address & (~address + 1);
    return alignment >= kMaxThreads ? kMaxThreads : static_cast<unsigned>(alignment);
}

/// Why the device refuses the launch: kSuccess when it takes it.
int refusal(const LaunchShape& shape) {
    const unsigned block[3] = {shape.block.x, shape.block.y, shape.block.z};
    const unsigned grid[3] = {shape.grid.x, shape.grid.y, shape.grid.z};
    for (int axis = 0; axis < 3; ++axis)
        if (block[axis] < 1 || block[axis] > kMaxBlockSide[axis] || grid[axis] < 1 || grid[axis] > kMaxGrid[axis])
            return cudaErrorInvalidConfiguration;
    const uint64_t threads = uint64_t{shape.block.x} * shape.block.y * shape.block.z;
    if (threads > kMaxThreads || shape.sharedBytes > kMaxSharedBytes) return cudaErrorInvalidConfiguration;
    if (threads > launchBound(shape.code)) return cudaErrorLaunchOutOfResources;
    return cudaSuccess;
}

void runGrid(const LaunchShape& shape, const std::function<void()>& thread, int askedFault) {
    std::lock_guard<std::mutex> lock(deviceMutex);
    // A device with a sticky error runs nothing more.
    if (gpu::hosted::stickyError() != cudaSuccess) return;
    ++now.launch;
    faulted = false;
    gridDim = shape.grid;
    blockDim = shape.block;
    if (askedFault != cudaSuccess) {
        recordFault(askedFault, "the fault a test asked for");
        return;
    }
    for (unsigned z = 0; z < shape.grid.z; ++z)
        for (unsigned y = 0; y < shape.grid.y; ++y)
            for (unsigned x = 0; x < shape.grid.x; ++x) {
                now.block = static_cast<uint32_t>((uint64_t{z} * shape.grid.y + y) * shape.grid.x + x);
                fillSharedMemory(shape.sharedBytes);
                if (!runBlock(shape, {x, y, z}, thread)) return;
            }
}

} // namespace

const Running& running() { return now; }

void recordFault(int code, const std::string& what) {
    if (faulted) return;
    faulted = true;
    std::fprintf(stderr, "emulated CUDA device: %s: %s in block (%u, %u, %u), thread (%u, %u, %u) of launch %llu\n",
                 gpu::hosted::errorName(code), what.c_str(), blockIdx.x, blockIdx.y, blockIdx.z, threadIdx.x,
                 threadIdx.y, threadIdx.z, static_cast<unsigned long long>(now.launch));
    gpu::hosted::setStickyError(code);
}

void fault(int code, const std::string& what) {
    recordFault(code, what);
    leaveFaultedThread();
}

void launch(const LaunchShape& shape, std::function<void()> thread) {
    int status = gpu::hosted::stickyError();
    if (status == cudaSuccess) status = refusal(shape);
    if (status == cudaSuccess) status = gpu::hosted::takeLaunchFailure();
    if (status != cudaSuccess) {
        gpu::hosted::record(status);
        return;
    }
    const int askedFault = gpu::hosted::takeKernelFault();
    gpu::hosted::enqueue(shape.stream,
                         [shape, thread = std::move(thread), askedFault] { runGrid(shape, thread, askedFault); });
}

} // namespace PAVO::cuda_emulation
