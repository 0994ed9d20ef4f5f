#pragma once
// The CPU runtime that stands in for CUDA on machines without an NVIDIA GPU:
// its thread pool, and the knobs tests and benchmarks turn.

#include <cstddef>
#include <functional>
#include <optional>

/// Marks a function whose loops are built for baseline x86-64 and for
/// x86-64-v3 (AVX2, FMA); the best is chosen once, when the library loads.
/// Builds without CPU variants (thread sanitizer builds) have the baseline one.
#if defined(TESSALINE_CPU_VARIANTS)
#define TESSALINE_CPU_DISPATCHED __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TESSALINE_CPU_DISPATCHED
#endif

namespace PAVO::gpu::cpu {

/// Runs body(begin, end) over contiguous bands of rows [0, rows) on the pool's
/// threads and waits for all of them. The calling thread takes a band too.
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
/// Reserves bytes for an image: false when the memory is exhausted (or a failure was asked for).
bool reserve(size_t bytes);
void release(size_t bytes);
} // namespace detail

} // namespace PAVO::gpu::cpu
