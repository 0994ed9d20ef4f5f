#include "ui/DialogRunner.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>

namespace PAVO {

struct DialogRunner::State {
    std::mutex mutex;
    std::condition_variable wake; // a task or the stop request arrived
    std::condition_variable done; // a task ended, or the thread finished
    bool hasTask = false;
    bool taskDone = true;
    bool finished = false;
    std::atomic<bool> stop{false};
    std::function<void()> task;
    std::mutex requestMutex; // one hand-over at a time
};

DialogRunner::DialogRunner(const std::string& threadName, std::function<void()> atEnd)
    : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, atEnd = std::move(atEnd)] {
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [&] { return state->hasTask || state->stop.load(); });
            // A task handed over together with the stop request still runs, so
            // its requester is released; it sees the stop and ends at once.
            if (state->hasTask) {
                std::function<void()> task = std::move(state->task);
                lock.unlock();
                task();
                lock.lock();
                state->hasTask = false;
                state->taskDone = true;
                state->done.notify_all();
                continue;
            }
            break;
        }
        lock.unlock();
        atEnd();
        lock.lock();
        state->finished = true;
        state->done.notify_all();
    });
    // Named from here, so the name is in place before anyone looks.
    pthread_setname_np(thread_.native_handle(), threadName.c_str());
}

DialogRunner::~DialogRunner() { shutdown(std::chrono::seconds(3)); }

bool DialogRunner::run(std::function<void()> task) {
    State& state = *state_;
    std::lock_guard request(state.requestMutex);
    std::unique_lock lock(state.mutex);
    if (state.stop) return false;
    state.task = std::move(task);
    state.hasTask = true;
    state.taskDone = false;
    state.wake.notify_one();
    // Linux has no per-thread message queue to keep pumping: the requester
    // simply sleeps until the dialog ends.
    state.done.wait(lock, [&] { return state.taskDone; });
    return true;
}

bool DialogRunner::stopping() const { return state_->stop; }

void DialogRunner::shutdown(std::chrono::milliseconds grace) {
    if (!thread_.joinable()) return;
    bool finished = false;
    {
        std::unique_lock lock(state_->mutex);
        state_->stop = true;
        state_->wake.notify_one();
        finished = state_->done.wait_for(lock, grace, [&] { return state_->finished; });
    }
    if (finished)
        thread_.join();
    else
        thread_.detach();
}

} // namespace PAVO
