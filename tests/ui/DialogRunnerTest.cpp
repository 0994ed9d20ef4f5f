/*
 * Tests DialogRunner on real threads. run hands a task to a worker thread named "PAVO_UIRenderTh"
 * and returns only when it ends, and the end callback runs on that thread at shutdown. A task that
 * polls stopping() ends at shutdown, after which run refuses work. shutdown returns after the
 * grace period even while a task ignores the stop.
 */
#include "ui/DialogRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>

using namespace PAVO;
using namespace std::chrono_literals;

namespace {

// A 16-byte buffer fits the longest thread name pthread allows; "PAVO_UIRenderTh" is 15 characters
// plus the NUL.
std::string currentThreadName() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// A latch the test opens by hand.
class Gate {
public:
    // The flag is set under the mutex so a waiter cannot miss it between testing it and sleeping.
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wake-ups and an open() that happened before wait().
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

} // namespace

TEST(DialogRunner, RunsEachTaskOnItsNamedThreadAndWaitsForIt) {
    std::atomic<bool> endedOnThread{false};
    // The second argument runs at shutdown. Its check goes into an atomic because the test thread
    // reads it.
    DialogRunner runner("PAVO_UIRenderTh", [&] { endedOnThread = currentThreadName() == "PAVO_UIRenderTh"; });
    // Two runs check that the runner accepts more than one task.
    for (int i = 0; i < 2; ++i) {
        std::string seenName;
        bool finished = false;
        EXPECT_TRUE(runner.run([&] {
            seenName = currentThreadName();
            // The sleep makes an early return from run visible through `finished`.
            std::this_thread::sleep_for(5ms);
            finished = true;
        }));
        EXPECT_TRUE(finished) << "run() returned before the task ended";
        EXPECT_EQ(seenName, "PAVO_UIRenderTh");
    }
    runner.shutdown(3s);
    EXPECT_TRUE(endedOnThread);
}

TEST(DialogRunner, ShutdownEndsATaskThatWatchesForIt) {
    DialogRunner runner("PAVO_UIRenderTh", [] {});
    Gate started;
    // run blocks until its task ends, so it is called from a thread of its own.
    std::thread requester([&] {
        runner.run([&] {
            started.open();
            while (!runner.stopping()) std::this_thread::sleep_for(1ms);
        });
    });
    started.wait();
    runner.shutdown(3s);
    requester.join(); // returns because the task saw the stop
    // After shutdown, run returns false and never calls the task.
    EXPECT_FALSE(runner.run([] { ADD_FAILURE() << "ran after shutdown"; }));
}

TEST(DialogRunner, AStuckTaskIsLeftBehindAfterTheGracePeriod) {
    DialogRunner runner("PAVO_UIRenderTh", [] {});
    Gate started, release;
    std::atomic<bool> taskEnded{false};
    std::thread requester([&] {
        runner.run([&] {
            started.open();
            release.wait(); // ignores the stop request
            taskEnded = true;
        });
    });
    started.wait();
    runner.shutdown(20ms); // returns with the thread detached, not joined
    // The task is still blocked on `release` when shutdown returns.
    EXPECT_FALSE(taskEnded);
    // Releasing it lets the task finish and the requester's run return.
    release.open();
    requester.join();
    EXPECT_TRUE(taskEnded);
}
