#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace PAVO {

/// The dialog thread. A requesting thread hands it one task at a time and
/// waits until the task has ended; everything the window and the interface
/// library touch happens on this one thread.
class DialogRunner {
public:
    /// Starts the thread, named `threadName`. `atEnd` runs on the thread as
    /// its last act (it releases the window and its context).
    DialogRunner(const std::string& threadName, std::function<void()> atEnd);
    /// Shuts down as shutdown() does, if that has not happened yet.
    ~DialogRunner();
    DialogRunner(const DialogRunner&) = delete;
    DialogRunner& operator=(const DialogRunner&) = delete;

    /// Runs `task` on the dialog thread and returns once it has ended. Returns
    /// false at once, without running it, when the runner is shutting down.
    bool run(std::function<void()> task);

    /// True from the start of shutdown on: a dialog in progress ends at its next frame.
    bool stopping() const;

    /// Stops the thread: asks a task in progress to end and waits at most
    /// `grace` for the thread to finish. A finished thread is joined, a stuck
    /// one is detached (its state stays alive with it).
    void shutdown(std::chrono::milliseconds grace);

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace PAVO
