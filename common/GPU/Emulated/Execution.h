#pragma once
// The emulated device's execution of a grid, as its parts share it: the grid
// runs one block at a time on the thread of the stream it was queued on, the
// block's threads on fibers; what that thread runs now, and the faults a
// running kernel meets.

#include <emulated_cuda/Runtime.h>

#include <cstdint>
#include <functional>
#include <string>

namespace PAVO::cuda_emulation {

/// What the running grid is: its launch's number (launches are numbered from
/// 1 in the order they run) and the running block's linear index.
struct Running {
    uint64_t launch = 0;
    uint32_t block = 0;
};
const Running& running();

/// Records that the running kernel met `code` (the device's sticky error from
/// now on): `what` goes to standard error with the block and thread.
void recordFault(int code, const std::string& what);
/// recordFault, then ends the running kernel: called on a kernel thread's
/// fiber, it never returns there.
[[noreturn]] void fault(int code, const std::string& what);

/// Runs `thread` for every thread of block `block` of `shape`, each on a fiber
/// (Fibers.cpp); false when the block faulted (the fault is recorded).
bool runBlock(const LaunchShape& shape, uint3 block, const std::function<void()>& thread);

/// Ends the running thread's fiber after a fault (it is never resumed).
[[noreturn]] void leaveFaultedThread();

/// Fills the block's shared memory with NaN, `dynamicBytes` of the extern
/// arrays (ExternShared.cpp).
void fillSharedMemory(size_t dynamicBytes);

} // namespace PAVO::cuda_emulation
