#pragma once
// What tests turn on the runtimes that run in this machine's threads (the CPU
// runtime, and the emulated CUDA device): streams as a host makes them, and
// the faults a GPU shows, asked for. Not for the plug-in: a real GPU has none
// of these.

#include "common/GPU/Kernel/Device.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace PAVO::gpu::testing {

/// Streams as a host makes them, on the calling thread's current device.
/// Destroying one waits for its work.
int createStream(Stream& stream);
int destroyStream(Stream stream);
/// Waits until the work queued on `stream` so far is done.
int streamSynchronize(Stream stream);

/// Devices the runtime pretends to have (default 1); they share the host's
/// memory and threads.
void setDeviceCount(int count);
/// Makes the next `count` launches fail with `code` without running.
void failNextLaunches(int count, int code);
/// Makes the next `count` kernels fault with `code` while they run: the launch
/// succeeds, the fault shows at the next call that waits for the work, and a
/// sticky fault (kErrorIllegalAddress) fails every call after it until
/// resetDevice.
void faultNextKernels(int count, int code);
/// Forgets a sticky fault, as a device reset does.
void resetDevice();
/// Makes the devices report that they cannot run this build's kernels.
void refuseKernelImages(bool refuse);

/// Device memory the runtime pretends to have instead of the machine's (the
/// images it holds plus what the machine can still give); images beyond it
/// fail as out of memory.
void setMemoryTotal(size_t bytes);
/// Bytes of device memory the runtime's images and buffers hold now.
size_t usedBytes();
/// Makes the next `count` image or buffer allocations fail as out of memory.
void failNextAllocations(int count);
/// Free and total figures that memory queries report instead of the real ones.
void setReportedMemory(std::optional<std::pair<size_t, size_t>> freeAndTotal);

} // namespace PAVO::gpu::testing
