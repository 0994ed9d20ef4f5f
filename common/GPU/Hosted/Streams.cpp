#include "common/GPU/Hosted/Streams.h"

#include "common/GPU/Hosted/DeviceState.h"
#include "common/GPU/Runtime.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace PAVO::gpu::hosted {

namespace {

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
    StreamRef resolve(void* handle) {
        if (handle == nullptr) return defaultStream(currentDevice());
        const auto found = made.find(handle);
        return found == made.end() ? nullptr : found->second;
    }

    StreamRef create() {
        auto stream = std::make_shared<StreamState>();
        stream->device = currentDevice();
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

    std::unordered_map<void*, StreamRef> made;
    /// The default stream of each device, made on first use.
    std::vector<StreamRef> defaults;
};

Streams& streams() {
    static Streams all;
    return all;
}

EventState* eventOf(void* event) { return static_cast<EventState*>(event); }

} // namespace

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

int enqueue(void* stream, std::function<void()> work) {
    Streams& s = streams();
    std::unique_lock<std::mutex> lock(s.mutex);
    const StreamRef target = s.resolve(stream);
    if (!target) return record(kErrorInvalidResourceHandle);
    if (s.async) {
        s.queue(target, std::move(work));
    } else {
        lock.unlock();
        work();
    }
    return kSuccess;
}

int createStream(void*& stream) {
    Streams& s = streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    stream = s.create().get();
    return kSuccess;
}

int destroyStream(void* stream) {
    Streams& s = streams();
    std::unique_lock<std::mutex> lock(s.mutex);
    // The stream lives on until its worker has finished.
    const StreamRef target = stream == nullptr ? nullptr : s.resolve(stream);
    if (!target) return record(kErrorInvalidResourceHandle);
    std::thread worker = s.retire(target);
    lock.unlock();
    if (worker.joinable()) worker.join();
    return kSuccess;
}

int streamSynchronize(void* stream) {
    Streams& s = streams();
    std::unique_lock<std::mutex> lock(s.mutex);
    const StreamRef target = s.resolve(stream);
    if (!target) return record(kErrorInvalidResourceHandle);
    const StreamPoint end{target, target->queued};
    s.progress.wait(lock, [&] { return reached(end); });
    // A kernel that faulted for good fails every wait after it.
    return record(stickyError());
}

int streamDevice(void* stream, int& device) {
    Streams& s = streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    const StreamRef target = s.resolve(stream);
    if (!target) return record(kErrorInvalidResourceHandle);
    device = target->device;
    return kSuccess;
}

int createEvent(void*& event) {
    event = new EventState{};
    return kSuccess;
}

int destroyEvent(void* event) {
    // Work waiting on the event holds a copy of its point.
    delete eventOf(event);
    return kSuccess;
}

int recordEvent(void* event, void* stream) {
    Streams& s = streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    const StreamRef target = s.resolve(stream);
    if (!target) return record(kErrorInvalidResourceHandle);
    if (!s.async) {
        eventOf(event)->point = {};
        return kSuccess;
    }
    // An empty item: on the default stream it also stands for the other streams' work.
    s.queue(target, [] {});
    eventOf(event)->point = {target, target->queued};
    return kSuccess;
}

int streamWaitEvent(void* stream, void* event) {
    Streams& s = streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    const StreamRef target = s.resolve(stream);
    if (!target) return record(kErrorInvalidResourceHandle);
    const StreamPoint& point = eventOf(event)->point;
    if (s.async && !reached(point)) s.queue(target, [] {}, {point});
    return kSuccess;
}

int eventQuery(void* event) {
    Streams& s = streams();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Not ready is an answer, not an error: the last error stays as it is.
    return reached(eventOf(event)->point) ? kSuccess : kErrorNotReady;
}

int eventSynchronize(void* event) {
    Streams& s = streams();
    std::unique_lock<std::mutex> lock(s.mutex);
    const StreamPoint point = eventOf(event)->point;
    s.progress.wait(lock, [&] { return reached(point); });
    return record(stickyError());
}

} // namespace PAVO::gpu::hosted
