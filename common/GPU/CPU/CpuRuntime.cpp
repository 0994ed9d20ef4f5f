#include "common/GPU/CPU/CpuRuntime.h"

#include "common/GPU/Runtime.h"
#include "common/Machine/MachineMemory.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace PAVO::gpu {

namespace cpu {
namespace {

/// Persistent workers that take one band of rows each per job.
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
        const unsigned bands = std::min<unsigned>(size(), static_cast<unsigned>(rows));
        if (bands <= 1) {
            body(0, rows);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = &body;
        rows_ = rows;
        bands_ = bands;
        pending_ = bands - 1;
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        runBand(0);
        lock.lock();
        done_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
    }

private:
    void runBand(unsigned band) const {
        const int per = (rows_ + static_cast<int>(bands_) - 1) / static_cast<int>(bands_);
        const int begin = static_cast<int>(band) * per;
        const int end = std::min(rows_, begin + per);
        if (begin < end) (*job_)(begin, end);
    }

    void work(unsigned index, unsigned long seen) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            if (index >= bands_) continue;
            lock.unlock();
            runBand(index);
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
    int rows_ = 0;
    unsigned bands_ = 0;
    unsigned pending_ = 0;
    unsigned long generation_ = 0;
    bool stopping_ = false;
};

ThreadPool& pool() {
    static ThreadPool threads(std::max(1u, std::thread::hardware_concurrency()));
    return threads;
}

// Launches are serialised by the render lock; the pool itself is used by one
// launch at a time.
std::mutex launchMutex;

struct Memory {
    std::mutex mutex;
    /// The device memory tests pretend; otherwise the machine's, asked at each use.
    std::optional<size_t> pretendedTotal;
    size_t used = 0;
    int failuresAsked = 0;
    std::optional<std::pair<size_t, size_t>> reported;

    /// The images held plus what the machine can still give: a frame that
    /// cannot fit fails as out of device memory instead of the system paging.
    size_t total() const {
        if (pretendedTotal) return *pretendedTotal;
        const std::uint64_t room = allocatableMemory();
        return used + static_cast<size_t>(std::min<std::uint64_t>(room, SIZE_MAX - used));
    }
};

Memory& memory() {
    static Memory m;
    return m;
}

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
} // namespace

void parallelRows(int rows, const std::function<void(int, int)>& body) {
    std::lock_guard<std::mutex> lock(launchMutex);
    if (borrowed.fanOut)
        runOnBorrowedThreads(rows, body);
    else
        pool().run(rows, body);
}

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

void setMemoryTotal(size_t bytes) {
    std::lock_guard<std::mutex> lock(memory().mutex);
    memory().pretendedTotal = bytes;
}

size_t usedBytes() {
    std::lock_guard<std::mutex> lock(memory().mutex);
    return memory().used;
}

void failNextAllocations(int count) {
    std::lock_guard<std::mutex> lock(memory().mutex);
    memory().failuresAsked = count;
}

void setReportedMemory(std::optional<std::pair<size_t, size_t>> freeAndTotal) {
    std::lock_guard<std::mutex> lock(memory().mutex);
    memory().reported = freeAndTotal;
}

namespace detail {
namespace {
// As with CUDA, each thread has its own last error, cleared when read.
thread_local int lastRecordedError = kSuccess;
} // namespace

int record(int code) {
    if (code != kSuccess) lastRecordedError = code;
    return code;
}

bool reserve(size_t bytes) {
    Memory& m = memory();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.failuresAsked > 0) {
        --m.failuresAsked;
        return false;
    }
    if (bytes > m.total() - m.used) return false;
    m.used += bytes;
    return true;
}

void release(size_t bytes) {
    Memory& m = memory();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.used -= std::min(bytes, m.used);
}
} // namespace detail
} // namespace cpu

int streamDevice(Stream, int& device) {
    device = 0;
    return kSuccess;
}

int setDevice(int device) { return cpu::detail::record(device == 0 ? kSuccess : kErrorInvalidDevice); }

int deviceCount(int& count) {
    count = 1;
    return kSuccess;
}

int deviceProperties(int device, DeviceProperties& properties) {
    if (device != 0) return cpu::detail::record(kErrorInvalidDevice);
    std::lock_guard<std::mutex> lock(cpu::memory().mutex);
    properties = DeviceProperties{};
    properties.name = "Tessaline CPU runtime";
    properties.totalMemory = cpu::memory().total();
    properties.multiProcessorCount = static_cast<int>(cpu::threadCount());
    // The limits the kernels are written for, as on a current GPU.
    properties.maxSurface2D[0] = properties.maxSurface2D[1] = cpu::kMaxImageExtent;
    properties.maxTexture2D[0] = properties.maxTexture2D[1] = cpu::kMaxImageExtent;
    properties.maxGridSize[0] = 2147483647;
    properties.maxGridSize[1] = properties.maxGridSize[2] = 65535;
    properties.sharedMemPerBlock = 49152;
    return kSuccess;
}

int memoryInfo(size_t& freeBytes, size_t& totalBytes) {
    cpu::Memory& m = cpu::memory();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.reported) {
        freeBytes = m.reported->first;
        totalBytes = m.reported->second;
    } else {
        totalBytes = m.total();
        freeBytes = totalBytes - m.used;
    }
    return kSuccess;
}

int lastError() { return std::exchange(cpu::detail::lastRecordedError, kSuccess); }

namespace detail {
void accessOutside(int x, int y, int width, int height) {
    std::fprintf(stderr, "GPU image access at (%d, %d) outside its %d x %d pixels\n", x, y, width, height);
    std::abort();
}
} // namespace detail

const char* errorName(int code) {
    switch (code) {
    case kSuccess:
        return "cudaSuccess";
    case kErrorInvalidValue:
        return "cudaErrorInvalidValue";
    case kErrorMemoryAllocation:
        return "cudaErrorMemoryAllocation";
    case kErrorInvalidConfiguration:
        return "cudaErrorInvalidConfiguration";
    case kErrorInvalidDevice:
        return "cudaErrorInvalidDevice";
    case kErrorLaunchOutOfResources:
        return "cudaErrorLaunchOutOfResources";
    default:
        return "cudaErrorUnknown";
    }
}

const char* errorString(int code) {
    switch (code) {
    case kSuccess:
        return "no error";
    case kErrorInvalidValue:
        return "invalid argument";
    case kErrorMemoryAllocation:
        return "out of memory";
    case kErrorInvalidConfiguration:
        return "invalid configuration argument";
    case kErrorInvalidDevice:
        return "invalid device ordinal";
    case kErrorLaunchOutOfResources:
        return "too many resources requested for launch";
    default:
        return "unknown error";
    }
}

} // namespace PAVO::gpu
