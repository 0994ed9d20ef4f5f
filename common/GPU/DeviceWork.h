#pragma once
// The work queued on a device's images, across the streams hosts render on.
//
// Renders that share a device's images run as one chain: a render opens its
// work with beginWork, which makes its stream wait, on the device, for the end
// of the previous render's work (whatever stream that was queued on), and
// closes it with endWork, which marks its end with an event. Nobody waits on
// the host. Images freed while queued work may still use them are released in
// the same order: freed during a render's work, once that work is done; freed
// between renders, once the last render's work is done. With no work queued,
// memory is freed at once.

#include "common/GPU/Kernel/Device.h"

#include <functional>

namespace PAVO::gpu {

/// Opens a render's work on `stream`: the stream waits for the previous
/// render's work on `device`, and what earlier renders released and no longer
/// use is freed. A failure to order the stream throws CudaMemoryException.
void beginWork(int device, Stream stream);
/// Closes the render's work on `stream`: its end is marked.
void endWork(int device, Stream stream);
/// Waits until the work of every closed render on `device` is done and frees
/// everything released meanwhile; returns the error the wait ended with (a
/// kernel that faulted), kSuccess when none.
int finishWork(int device);
/// Runs `release` (which frees device memory of `device`) once no queued work
/// may still use that memory: at once when none is queued.
void releaseWhenDone(int device, std::function<void()> release);

/// Makes `device` the calling thread's current device for the scope's life and
/// restores the caller's device afterwards. Failures are logged.
class DeviceScope {
public:
    explicit DeviceScope(int device);
    ~DeviceScope();
    DeviceScope(const DeviceScope&) = delete;
    DeviceScope& operator=(const DeviceScope&) = delete;

private:
    int previous_ = -1;
};

} // namespace PAVO::gpu
