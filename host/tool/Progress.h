#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace render {

enum class ProgressStyle {
    /// Nothing.
    Quiet,
    /// A line per frame, for logs and render farms.
    Lines,
    /// One line rewritten in place, for a terminal.
    Live,
};

/// Reports the frames of a sequence as they are written (or kept, when
/// complete already): frame number, count, frames per second and the time left.
class Progress {
public:
    Progress(std::ostream& out, ProgressStyle style, std::size_t total);
    /// Ends a live line left open (after a failure) so that what follows starts on a line of its own.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    /// Frame `frame` is written to `file`.
    void frameDone(int frame, const std::string& file);
    /// Frame `frame` was complete already in `file` and is kept (--skip-existing).
    void frameKept(int frame, const std::string& file);
    /// Prints the closing summary: frames, seconds and frames per second.
    void finish();

private:
    double elapsedSeconds() const;

    std::ostream& out_;
    ProgressStyle style_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t kept_ = 0;
    bool lineOpen_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

/// A duration as m:ss, or h:mm:ss from an hour on.
std::string clockText(double seconds);

} // namespace render
