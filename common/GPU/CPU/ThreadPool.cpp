#include "common/GPU/CPU/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace PAVO::gpu::cpu {

namespace {

/// Persistent workers that share each job's rows with the calling thread.
/// Each thread claims band after band, each half of an even share of the rows
/// left, until none are left: a thread that runs ahead takes more of the rows
/// and all finish close together. (With one fixed band each, the threads of a
/// shared machine's cores, one of them often slower than the other, waited for
/// each other for up to a tenth of a frame.)
class ThreadPool {
public:
    explicit ThreadPool(unsigned threads) { resize(threads); }
    ~ThreadPool() { stop(); }

    unsigned size() const { return static_cast<unsigned>(workers_.size()) + 1; }

    void resize(unsigned threads) {
        stop();
        stopping_ = false;
        // New workers wait for the job after the last one run (no job runs
        // during a resize: launches and resizes share one lock).
        const unsigned long last = generation_;
        for (unsigned i = 1; i < std::max(1u, threads); ++i) workers_.emplace_back([this, i, last] { work(i, last); });
    }

    void run(int rows, const std::function<void(int, int)>& body) {
        const unsigned threads = std::min<unsigned>(size(), static_cast<unsigned>(rows));
        if (threads <= 1) {
            body(0, rows);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = &body;
        rows_ = rows;
        threads_ = threads;
        // Bands no smaller than a 32nd of an even share: each band costs its
        // body's set-up again (a blur's rows around its band among it).
        smallestBand_ = std::max(1, rows / static_cast<int>(32 * threads));
        next_ = 0;
        pending_ = threads - 1;
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        runBands();
        lock.lock();
        done_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
    }

private:
    /// Runs the bands of the job this thread claims.
    void runBands() {
        const int share = 2 * static_cast<int>(threads_);
        int begin = next_.load(std::memory_order_relaxed);
        while (begin < rows_) {
            const int end = std::min(rows_, begin + std::max(smallestBand_, (rows_ - begin + share - 1) / share));
            // On failure `begin` becomes the row claimed meanwhile.
            if (next_.compare_exchange_weak(begin, end, std::memory_order_relaxed)) {
                (*job_)(begin, end);
                begin = next_.load(std::memory_order_relaxed);
            }
        }
    }

    void work(unsigned index, unsigned long seen) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            if (index >= threads_) continue;
            lock.unlock();
            runBands();
            lock.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
    }

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int, int)>* job_ = nullptr;
    // The job, set under the lock before its generation: a thread reads it
    // once it has seen that generation under the lock.
    int rows_ = 0;
    unsigned threads_ = 0;
    int smallestBand_ = 1;
    // The first row no thread has claimed yet.
    std::atomic<int> next_ = 0;
    unsigned pending_ = 0;
    unsigned long generation_ = 0;
    bool stopping_ = false;
};

ThreadPool& pool() {
    static ThreadPool threads(std::max(1u, std::thread::hardware_concurrency()));
    return threads;
}

// The pool is used by one launch at a time: launches of different streams
// take turns.
std::mutex launchMutex;

/// Threads lent by a host for the launches of one render, if any.
struct Borrowed {
    unsigned count = 0;
    ThreadFanOut fanOut;
};
Borrowed borrowed;

void runOnBorrowedThreads(int rows, const std::function<void(int, int)>& body) {
    const int bands = static_cast<int>(std::min<unsigned>(borrowed.count, static_cast<unsigned>(rows)));
    const int per = (rows + bands - 1) / bands;
    borrowed.fanOut(static_cast<unsigned>(bands), [&](unsigned band, unsigned) {
        const int begin = static_cast<int>(band) * per;
        const int end = std::min(rows, begin + per);
        if (begin < end) body(begin, end);
    });
}

#if defined(TESSALINE_STRICT_GPU)
uint32_t launchesRun = 0;
thread_local uint32_t running = 0;

/// The body with the launch it belongs to set on whichever thread runs a band.
std::function<void(int, int)> inLaunch(const std::function<void(int, int)>& body) {
    return [&body, launch = ++launchesRun](int begin, int end) {
        running = launch;
        body(begin, end);
        running = 0;
    };
}
#else
const std::function<void(int, int)>& inLaunch(const std::function<void(int, int)>& body) { return body; }
#endif

} // namespace

void parallelRows(int rows, const std::function<void(int, int)>& body) {
    std::lock_guard<std::mutex> lock(launchMutex);
    const auto& launch = inLaunch(body);
    if (borrowed.fanOut)
        runOnBorrowedThreads(rows, launch);
    else
        pool().run(rows, launch);
}

#if defined(TESSALINE_STRICT_GPU)
uint32_t detail::runningLaunch() { return running; }
#endif

BorrowedThreads::BorrowedThreads(unsigned count, ThreadFanOut fanOut) {
    std::lock_guard<std::mutex> lock(launchMutex);
    borrowed = {std::max(1u, count), std::move(fanOut)};
}

BorrowedThreads::~BorrowedThreads() {
    std::lock_guard<std::mutex> lock(launchMutex);
    borrowed = {};
}

void setThreadCount(unsigned count) {
    std::lock_guard<std::mutex> lock(launchMutex);
    pool().resize(count);
}

unsigned threadCount() { return pool().size(); }

} // namespace PAVO::gpu::cpu
