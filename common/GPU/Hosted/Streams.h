#pragma once
// The streams and events of a device that runs in the host's threads (the CPU
// runtime, and the emulated CUDA device of the tests), with CUDA's ordering.
//
// Work queued on a stream (launches, copies, frees) runs in one of two modes:
// - synchronous: at once, on the calling thread, so that a launch has
//   finished when it returns;
// - asynchronous, as on a GPU: each stream has a queue and a worker thread of
//   its own; work is queued and runs later, in order with its stream's other
//   work. Streams wait on events, the default (null) stream waits for and is
//   waited on by the other streams of its device, as CUDA's legacy default
//   stream is, and memory freed in stream order is really freed when its
//   stream reaches the free.
// Every call returns an error code (the values of gpu::ErrorCode); a failure
// is also the calling thread's last error.

#include <functional>

namespace PAVO::gpu::hosted {

/// Whether work runs later on its stream's worker. Switching waits for all
/// work queued so far.
void setAsynchronous(bool on);
bool asynchronous();

/// Runs `work` on `stream` (null: the current device's default stream) in
/// order with its other work. An unknown stream runs nothing.
int enqueue(void* stream, std::function<void()> work);

/// Streams on the calling thread's current device. Destroying one waits for its work.
int createStream(void*& stream);
int destroyStream(void* stream);
/// Waits until the work queued on `stream` so far is done.
int streamSynchronize(void* stream);
/// The device of `stream` (the current device for the null stream).
int streamDevice(void* stream, int& device);

/// Events: recording one marks the work queued so far on a stream; a stream
/// made to wait on it runs its later work only once that work is done.
int createEvent(void*& event);
int destroyEvent(void* event);
int recordEvent(void* event, void* stream);
int streamWaitEvent(void* stream, void* event);
/// kSuccess once the marked work is done (or it was never recorded), kErrorNotReady before.
int eventQuery(void* event);
int eventSynchronize(void* event);

} // namespace PAVO::gpu::hosted
