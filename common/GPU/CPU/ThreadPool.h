#pragma once
// The CPU runtime's threads: a pool that shares each launch's rows out, and
// the host's threads a render may lend it instead.

#include <cstdint>
#include <functional>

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

#if defined(TESSALINE_STRICT_GPU)
namespace detail {
/// Strict builds: the parallelRows call whose band the calling thread runs
/// (numbered from 1), 0 outside one.
uint32_t runningLaunch();
} // namespace detail
#endif

} // namespace PAVO::gpu::cpu
