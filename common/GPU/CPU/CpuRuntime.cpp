#include "common/GPU/CPU/CpuRuntime.h"

#include "common/GPU/Runtime.h"
#include "common/Machine/MachineMemory.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace PAVO::gpu {

namespace cpu {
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

struct Memory {
    std::mutex mutex;
    /// The device memory tests pretend; otherwise the machine's, asked at each use.
    std::optional<size_t> pretendedTotal;
    size_t used = 0;
    int failuresAsked = 0;
    std::optional<std::pair<size_t, size_t>> reported;
    /// Bytes of each buffer of mallocAsync.
    std::unordered_map<void*, size_t> buffers;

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

struct Devices {
    std::atomic<int> count{1};
    std::atomic<bool> refuseKernels{false};
    std::mutex mutex;
    int launchFailures = 0;
    int launchFailureCode = kSuccess;
};
Devices devices;

// As with CUDA, each thread has its own current device.
thread_local int currentDevice = 0;

// ---------------------------------------------------------------- streams

struct StreamState;
using StreamRef = std::shared_ptr<StreamState>;

/// A point in a stream's work: reached once the stream has done `ticket` items.
struct StreamPoint {
    StreamRef stream;
    uint64_t ticket = 0;
};

struct Work {
    std::function<void()> run;
    /// Points of other streams this item waits for.
    std::vector<StreamPoint> after;
};

struct StreamState {
    int device = 0;
    bool isDefault = false;
    std::deque<Work> queue;
    uint64_t queued = 0; ///< items ever queued
    uint64_t done = 0;   ///< items finished
    bool stopping = false;
    std::condition_variable wake;
    std::thread worker;
};

struct EventState {
    /// Where the event was last recorded; no stream: complete.
    StreamPoint point;
};

bool reached(const StreamPoint& point) { return !point.stream || point.stream->done >= point.ticket; }

/// Every stream of the process, under one mutex.
class Streams {
public:
    Streams() {
        // The pool is made first, so that it outlives the workers that use it.
        pool();
        const char* mode = std::getenv("TESSALINE_CPU_RUNTIME");
        async = mode != nullptr && std::string_view(mode) == "async";
    }
    ~Streams() {
        std::vector<StreamRef> all(defaults.begin(), defaults.end());
        for (auto& [handle, stream] : made) all.push_back(stream);
        for (const StreamRef& stream : all)
            if (stream) stop(*stream);
    }

    std::mutex mutex;
    /// Notified whenever a stream finishes an item.
    std::condition_variable progress;
    bool async = false;

    /// The stream of a handle: null is the default stream of the current device; an unknown handle gives null.
    StreamRef resolve(Stream handle) {
        if (handle == nullptr) return defaultStream(currentDevice);
        const auto found = made.find(handle);
        return found == made.end() ? nullptr : found->second;
    }

    StreamRef create() {
        auto stream = std::make_shared<StreamState>();
        stream->device = currentDevice;
        made.emplace(stream.get(), stream);
        return stream;
    }

    /// Forgets the stream; its worker finishes what is queued and ends.
    std::thread retire(const StreamRef& stream) {
        made.erase(stream.get());
        stream->stopping = true;
        stream->wake.notify_one();
        return std::move(stream->worker);
    }

    /// Queues `run` on `stream` after its implicit waits and the points `after`.
    void queue(const StreamRef& stream, std::function<void()> run, std::vector<StreamPoint> after = {}) {
        Work work{std::move(run), implicitWaits(*stream)};
        work.after.insert(work.after.end(), after.begin(), after.end());
        stream->queue.push_back(std::move(work));
        ++stream->queued;
        if (!stream->worker.joinable()) stream->worker = std::thread([this, raw = stream.get()] { serve(*raw); });
        stream->wake.notify_one();
    }

    /// Waits (the lock held by `lock`) until no stream has work queued.
    void waitIdle(std::unique_lock<std::mutex>& lock) {
        progress.wait(lock, [this] {
            for (const StreamRef& stream : defaults)
                if (stream && stream->done < stream->queued) return false;
            for (const auto& [handle, stream] : made)
                if (stream->done < stream->queued) return false;
            return true;
        });
    }

private:
    StreamRef defaultStream(int device) {
        if (defaults.size() <= static_cast<size_t>(device)) defaults.resize(device + 1);
        StreamRef& stream = defaults[device];
        if (!stream) {
            stream = std::make_shared<StreamState>();
            stream->device = device;
            stream->isDefault = true;
        }
        return stream;
    }

    /// The default stream waits for the work queued before it on every other
    /// stream of its device, and every other stream for the default stream's.
    std::vector<StreamPoint> implicitWaits(const StreamState& stream) {
        std::vector<StreamPoint> points;
        const auto pending = [&](const StreamRef& other) {
            if (other && other.get() != &stream && other->done < other->queued)
                points.push_back({other, other->queued});
        };
        if (stream.isDefault) {
            for (const auto& [handle, other] : made)
                if (other->device == stream.device) pending(other);
        } else if (static_cast<size_t>(stream.device) < defaults.size()) {
            pending(defaults[stream.device]);
        }
        return points;
    }

    void serve(StreamState& stream) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            stream.wake.wait(lock, [&] { return stream.stopping || !stream.queue.empty(); });
            if (stream.queue.empty()) return;
            const std::vector<StreamPoint>& after = stream.queue.front().after;
            progress.wait(lock, [&] { return std::all_of(after.begin(), after.end(), reached); });
            const std::function<void()> run = std::move(stream.queue.front().run);
            lock.unlock();
            run();
            lock.lock();
            stream.queue.pop_front();
            ++stream.done;
            progress.notify_all();
        }
    }

    void stop(StreamState& stream) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stream.stopping = true;
        }
        stream.wake.notify_one();
        if (stream.worker.joinable()) stream.worker.join();
    }

    std::unordered_map<Stream, StreamRef> made;
    /// The default stream of each device, made on first use.
    std::vector<StreamRef> defaults;
};

Streams& streams() {
    static Streams all;
    return all;
}

EventState* eventOf(Event event) { return static_cast<EventState*>(event); }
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

void setAsynchronous(bool on) {
    Streams& s = streams();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.waitIdle(lock);
    s.async = on;
}

bool asynchronous() {
    Streams& s = streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.async;
}

int enqueue(Stream stream, std::function<void()> work) {
    Streams& s = streams();
    std::unique_lock<std::mutex> lock(s.mutex);
    const StreamRef target = s.resolve(stream);
    if (!target) return detail::record(kErrorInvalidResourceHandle);
    if (s.async) {
        s.queue(target, std::move(work));
    } else {
        lock.unlock();
        work();
    }
    return kSuccess;
}

int createStream(Stream& stream) {
    Streams& s = streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    stream = s.create().get();
    return kSuccess;
}

int destroyStream(Stream stream) {
    Streams& s = streams();
    std::unique_lock<std::mutex> lock(s.mutex);
    // The stream lives on until its worker has finished.
    const StreamRef target = stream == nullptr ? nullptr : s.resolve(stream);
    if (!target) return detail::record(kErrorInvalidResourceHandle);
    std::thread worker = s.retire(target);
    lock.unlock();
    if (worker.joinable()) worker.join();
    return kSuccess;
}

int streamSynchronize(Stream stream) {
    Streams& s = streams();
    std::unique_lock<std::mutex> lock(s.mutex);
    const StreamRef target = s.resolve(stream);
    if (!target) return detail::record(kErrorInvalidResourceHandle);
    const StreamPoint end{target, target->queued};
    s.progress.wait(lock, [&] { return reached(end); });
    return kSuccess;
}

void setDeviceCount(int count) { devices.count = std::max(1, count); }

void failNextLaunches(int count, int code) {
    std::lock_guard<std::mutex> lock(devices.mutex);
    devices.launchFailures = count;
    devices.launchFailureCode = code;
}

void refuseKernelImages(bool refuse) { devices.refuseKernels = refuse; }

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

int takeLaunchFailure() {
    std::lock_guard<std::mutex> lock(devices.mutex);
    if (devices.launchFailures <= 0) return kSuccess;
    --devices.launchFailures;
    return devices.launchFailureCode;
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

namespace {
bool knownDevice(int device) { return device >= 0 && device < cpu::devices.count; }
} // namespace

int streamDevice(Stream stream, int& device) {
    cpu::Streams& s = cpu::streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    const cpu::StreamRef target = s.resolve(stream);
    if (!target) return cpu::detail::record(kErrorInvalidResourceHandle);
    device = target->device;
    return kSuccess;
}

int getDevice(int& device) {
    device = cpu::currentDevice;
    return kSuccess;
}

int setDevice(int device) {
    if (!knownDevice(device)) return cpu::detail::record(kErrorInvalidDevice);
    cpu::currentDevice = device;
    return kSuccess;
}

int deviceCount(int& count) {
    count = cpu::devices.count;
    return kSuccess;
}

int deviceProperties(int device, DeviceProperties& properties) {
    if (!knownDevice(device)) return cpu::detail::record(kErrorInvalidDevice);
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

int checkDriver() { return kSuccess; }

int checkKernelImage(int device) {
    if (!knownDevice(device)) return cpu::detail::record(kErrorInvalidDevice);
    return cpu::devices.refuseKernels ? cpu::detail::record(kErrorNoKernelImage) : kSuccess;
}

int createEvent(Event& event) {
    event = new cpu::EventState{};
    return kSuccess;
}

int destroyEvent(Event event) {
    // Work waiting on the event holds a copy of its point.
    delete cpu::eventOf(event);
    return kSuccess;
}

int recordEvent(Event event, Stream stream) {
    cpu::Streams& s = cpu::streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    const cpu::StreamRef target = s.resolve(stream);
    if (!target) return cpu::detail::record(kErrorInvalidResourceHandle);
    if (!s.async) {
        cpu::eventOf(event)->point = {};
        return kSuccess;
    }
    // An empty item: on the default stream it also stands for the other streams' work.
    s.queue(target, [] {});
    cpu::eventOf(event)->point = {target, target->queued};
    return kSuccess;
}

int streamWaitEvent(Stream stream, Event event) {
    cpu::Streams& s = cpu::streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    const cpu::StreamRef target = s.resolve(stream);
    if (!target) return cpu::detail::record(kErrorInvalidResourceHandle);
    const cpu::StreamPoint& point = cpu::eventOf(event)->point;
    if (s.async && !cpu::reached(point)) s.queue(target, [] {}, {point});
    return kSuccess;
}

int eventQuery(Event event) {
    cpu::Streams& s = cpu::streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Not ready is an answer, not an error: the last error stays as it is.
    return cpu::reached(cpu::eventOf(event)->point) ? kSuccess : kErrorNotReady;
}

int eventSynchronize(Event event) {
    cpu::Streams& s = cpu::streams();
    std::unique_lock<std::mutex> lock(s.mutex);
    const cpu::StreamPoint point = cpu::eventOf(event)->point;
    s.progress.wait(lock, [&] { return cpu::reached(point); });
    return kSuccess;
}

int mallocAsync(void** pointer, size_t bytes, Stream stream) {
    int device = 0;
    if (const int status = streamDevice(stream, device); status != kSuccess) return status;
    if (!cpu::detail::reserve(bytes)) return cpu::detail::record(kErrorMemoryAllocation);
    constexpr size_t kAlignment = 64;
    void* buffer =
        std::aligned_alloc(kAlignment, (std::max<size_t>(bytes, 1) + kAlignment - 1) / kAlignment * kAlignment);
    if (!buffer) {
        cpu::detail::release(bytes);
        return cpu::detail::record(kErrorMemoryAllocation);
    }
    std::lock_guard<std::mutex> lock(cpu::memory().mutex);
    cpu::memory().buffers.emplace(buffer, bytes);
    *pointer = buffer;
    return kSuccess;
}

int freeAsync(void* pointer, Stream stream) {
    size_t bytes = 0;
    {
        cpu::Memory& m = cpu::memory();
        std::lock_guard<std::mutex> lock(m.mutex);
        const auto found = m.buffers.find(pointer);
        if (found == m.buffers.end()) return cpu::detail::record(kErrorInvalidValue);
        bytes = found->second;
        m.buffers.erase(found);
    }
    return cpu::enqueue(stream, [pointer, bytes] {
        std::free(pointer);
        cpu::detail::release(bytes);
    });
}

int copy2DAsync(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch, size_t rowBytes,
                size_t rows, Stream stream) {
    if (rowBytes > destinationPitch || rowBytes > sourcePitch) return cpu::detail::record(kErrorInvalidValue);
    return cpu::enqueue(stream, [=] {
        for (size_t row = 0; row < rows; ++row)
            std::memcpy(static_cast<char*>(destination) + row * destinationPitch,
                        static_cast<const char*>(source) + row * sourcePitch, rowBytes);
    });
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
    case kErrorInsufficientDriver:
        return "cudaErrorInsufficientDriver";
    case kErrorNoDevice:
        return "cudaErrorNoDevice";
    case kErrorInvalidDevice:
        return "cudaErrorInvalidDevice";
    case kErrorNoKernelImage:
        return "cudaErrorNoKernelImageForDevice";
    case kErrorInvalidResourceHandle:
        return "cudaErrorInvalidResourceHandle";
    case kErrorNotReady:
        return "cudaErrorNotReady";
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
    case kErrorInsufficientDriver:
        return "CUDA driver version is insufficient for CUDA runtime version";
    case kErrorNoDevice:
        return "no CUDA-capable device is detected";
    case kErrorInvalidDevice:
        return "invalid device ordinal";
    case kErrorNoKernelImage:
        return "no kernel image is available for execution on the device";
    case kErrorInvalidResourceHandle:
        return "invalid resource handle";
    case kErrorNotReady:
        return "device not ready";
    case kErrorLaunchOutOfResources:
        return "too many resources requested for launch";
    default:
        return "unknown error";
    }
}

} // namespace PAVO::gpu
