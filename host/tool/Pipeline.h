#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace render {

/// A queue between two threads holding at most `capacity` items.
template <class T>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

    /// Waits for room; false when the queue was cancelled (the item is dropped).
    bool push(T item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return cancelled_ || items_.size() < capacity_; });
        if (cancelled_) return false;
        items_.push_back(std::move(item));
        changed_.notify_all();
        return true;
    }

    /// Waits for an item; nothing once the queue is closed and empty, or cancelled.
    std::optional<T> pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return cancelled_ || closed_ || !items_.empty(); });
        if (cancelled_ || items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return item;
    }

    /// No more items will come; pop() still hands out those waiting.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

    /// Drops the items and releases every waiting thread.
    void cancel() {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        items_.clear();
        changed_.notify_all();
    }

private:
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> items_;
    bool closed_ = false;
    bool cancelled_ = false;
};

/// Runs items 0 .. count-1 through three stages at once: `read(i)` on a reader
/// thread, `process(i, input)` on the calling thread and `write(i, output)` on a
/// writer thread, so that item i+1 is read and item i-1 written while item i is
/// processed. Items pass each stage in order; at most one waits between stages.
/// A failure stops the run, but loses no item a stage before it has finished:
/// after a failed read the items read before it are processed and written,
/// after a failed process those processed before it are written; a failed
/// write stops all three stages. The first exception is rethrown here.
template <class Read, class Process, class Write>
void runPipeline(std::size_t count, Read read, Process process, Write write) {
    using Input = decltype(read(std::size_t{}));
    using Output = decltype(process(std::size_t{}, std::declval<Input>()));
    BoundedQueue<std::pair<std::size_t, Input>> inputs(1);
    BoundedQueue<std::pair<std::size_t, Output>> outputs(1);
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto recordFailure = [&] {
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
    };

    {
        std::jthread reader([&] {
            try {
                for (std::size_t i = 0; i < count; ++i)
                    if (!inputs.push({i, read(i)})) return;
                inputs.close();
            } catch (...) {
                recordFailure();
                inputs.close();
            }
        });
        std::jthread writer([&] {
            try {
                while (auto item = outputs.pop()) write(item->first, std::move(item->second));
            } catch (...) {
                recordFailure();
                inputs.cancel();
                outputs.cancel();
            }
        });
        try {
            while (auto item = inputs.pop())
                if (!outputs.push({item->first, process(item->first, std::move(item->second))})) break;
            outputs.close();
        } catch (...) {
            recordFailure();
            inputs.cancel();
            outputs.close();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace render
