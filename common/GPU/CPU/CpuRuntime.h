#pragma once
// The CPU runtime that stands in for CUDA on machines without an NVIDIA GPU:
// its thread pool, its streams, and the knobs tests and benchmarks turn.
//
// Work queued on a stream (launches, copies, frees) runs in one of two modes:
// - synchronous (the default): at once, on the calling thread, so that a
//   launch has finished when it returns;
// - asynchronous, as on a GPU: each stream has a queue and a worker thread of
//   its own; a launch returns as soon as it is queued and runs later, in order
//   with its stream's other work. Streams wait on events, the default (null)
//   stream waits for and is waited on by the other streams of its device, as
//   CUDA's legacy default stream is, and memory freed in stream order is really
//   freed when its stream reaches the free, so that a use after it is caught by
//   the address sanitizer.
// The environment variable TESSALINE_CPU_RUNTIME=async chooses the
// asynchronous mode for a process.

#include "common/GPU/Device.h"

#include <cstddef>
#include <functional>
#include <optional>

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

/// Runs body(begin, end) over contiguous bands of rows that cover [0, rows)
/// once, on the pool's threads (a thread may take several bands, their ends
/// differing from run to run), and waits for all of them. The calling thread
/// takes bands too.
void parallelRows(int rows, const std::function<void(int begin, int end)>& body);

/// Threads used by parallelRows (default: the hardware's). At least 1.
void setThreadCount(unsigned count);
unsigned threadCount();

/// Runs body(index, count) for every index below count, each on a thread of
/// its own, and returns when all are done.
using ThreadFanOut = std::function<void(unsigned count, const std::function<void(unsigned, unsigned)>& body)>;

/// While alive, parallelRows runs its bands on `count` threads of `fanOut`
/// (a host's threads) instead of the runtime's pool.
class BorrowedThreads {
public:
    BorrowedThreads(unsigned count, ThreadFanOut fanOut);
    ~BorrowedThreads();
    BorrowedThreads(const BorrowedThreads&) = delete;
    BorrowedThreads& operator=(const BorrowedThreads&) = delete;
};

/// Whether work runs later on its stream's worker (see above). Switching waits
/// for all work queued so far.
void setAsynchronous(bool on);
bool asynchronous();

/// Runs `work` on `stream` in order with the stream's other work: at once in
/// the synchronous mode, on the stream's worker in the asynchronous one. An
/// unknown stream runs nothing and gives kErrorInvalidResourceHandle.
int enqueue(Stream stream, std::function<void()> work);

/// Streams as a host makes them, on the calling thread's current device.
/// Destroying one waits for its work (CUDA returns at once and releases the
/// stream later; either way its work is done first).
int createStream(Stream& stream);
int destroyStream(Stream stream);
/// Waits until the work queued on `stream` so far is done.
int streamSynchronize(Stream stream);

/// Devices the runtime pretends to have (default 1); they share the host's
/// memory and threads.
void setDeviceCount(int count);
/// Makes the next `count` launches fail with `code` without running.
void failNextLaunches(int count, int code);
/// Makes checkKernelImage refuse every device (as a GPU the build has no code for).
void refuseKernelImages(bool refuse);

/// Device memory the runtime pretends to have instead of the machine's (the
/// images it holds plus what the machine can still give, see
/// PAVO::allocatableMemory); images beyond it fail as out of memory.
void setMemoryTotal(size_t bytes);
/// Bytes of device memory the runtime's images hold now.
size_t usedBytes();
/// Makes the next `count` image allocations fail as out of memory.
void failNextAllocations(int count);
/// Free and total figures that memory queries report instead of the real ones
/// (what other processes would use); nothing restores the real figures.
void setReportedMemory(std::optional<std::pair<size_t, size_t>> freeAndTotal);

/// The largest image side and launch the runtime accepts, as on a current GPU:
/// images up to 32768 pixels per side, launches up to 65535 blocks of 32 rows.
inline constexpr int kMaxImageExtent = 32768;
inline constexpr int kMaxLaunchRows = 65535 * 32;

namespace detail {
/// Makes `code` (unless success) the calling thread's last error; returns it.
int record(int code);
/// The error the next launch fails with, if one was asked for (failNextLaunches).
int takeLaunchFailure();
/// Reserves bytes for an image: false when the memory is exhausted (or a failure was asked for).
bool reserve(size_t bytes);
void release(size_t bytes);
} // namespace detail

} // namespace PAVO::gpu::cpu
