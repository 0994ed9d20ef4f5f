#pragma once

#include "ui/UiTestSupport.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace uitest {

/// An Xvfb server of the test's own, with DISPLAY pointing at it and
/// WAYLAND_DISPLAY unset while the object lives. Throws when it cannot start.
class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    static constexpr int kScreenWidth = 1024;
    static constexpr int kScreenHeight = 768;

private:
    std::string errorFile_; // what the server says, shown when it fails to start
    std::unique_ptr<class ChildRun> server_;
    std::optional<ScopedEnv> display_;
    std::optional<ScopedEnv> wayland_;
};

/// Runs xdotool with `arguments`; true when it exited 0.
bool xdotool(const std::vector<std::string>& arguments);

/// The ids of the dialog windows now shown.
std::vector<std::string> shownDialogWindows();

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

/// Position and size of a window as the X server has them.
std::optional<WindowGeometry> windowGeometry(const std::string& windowId);

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool near(const Rgb& other, int tolerance = 2) const;
};

/// A picture of one window, read from what `xwd` writes.
class Screenshot {
public:
    static std::optional<Screenshot> ofWindow(const std::string& windowId);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const;
    /// The pixels near `colour`, as their bounding box centre and count.
    struct Area {
        int count = 0;
        int centreX = 0, centreY = 0;
    };
    Area areaOf(const Rgb& colour) const;

private:
    int width_ = 0, height_ = 0;
    std::vector<Rgb> pixels_;
};

/// Follows the frames of the next dialog through the dialog frame observer,
/// and can act on the dialog thread at a given frame.
class FrameWatch {
public:
    FrameWatch();
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    /// Runs `action` on the dialog thread at the start of frame `frame`.
    void atFrame(int frame, std::function<void()> action);
    /// Waits until the dialog has begun frame `frame`; false after 20 s.
    bool waitForFrame(int frame);
    /// Waits until the dialog has begun `count` more frames; false after 20 s.
    bool waitForMoreFrames(int count);

private:
    std::mutex mutex_;
    std::condition_variable advanced_;
    int lastFrame_ = -1;
    std::map<int, std::function<void()>> actions_;
};

/// A dialog request running on a thread of its own. A test that ends with the
/// dialog still open shuts the dialog system down, which ends it.
template <typename T>
class AsyncDialog {
public:
    explicit AsyncDialog(std::function<T()> request) : future_(std::async(std::launch::async, std::move(request))) {}
    ~AsyncDialog();
    AsyncDialog(const AsyncDialog&) = delete;
    AsyncDialog& operator=(const AsyncDialog&) = delete;

    /// The request's result once it returned; nullopt when it is still blocked after 20 s.
    std::optional<T> result();

private:
    std::future<T> future_;
};

void endOpenDialogs();

template <typename T>
AsyncDialog<T>::~AsyncDialog() {
    if (future_.valid() && future_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) endOpenDialogs();
}

template <typename T>
std::optional<T> AsyncDialog<T>::result() {
    if (future_.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return std::nullopt;
    return future_.get();
}

/// A child process with its standard output, stopped with SIGKILL if still running at destruction.
class ChildRun {
public:
    /// Starts `arguments[0]` from PATH; its standard error goes to `errorFile` when one is given.
    explicit ChildRun(const std::vector<std::string>& arguments, const std::string& errorFile = {});
    ~ChildRun();
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    /// The next line of its output, without line feed; nullopt at its end or after 20 s.
    std::optional<std::string> readLine();
    /// Its exit status once it ended; nullopt when it still runs after 20 s.
    std::optional<int> exitStatus();
    /// Sends `signal` unless it has ended, and waits for it.
    void stop(int signal);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    bool reaped_ = false;
};

} // namespace uitest
