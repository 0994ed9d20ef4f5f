#include "Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace render {

std::string clockText(double seconds) {
    const long total = std::lround(std::max(seconds, 0.0));
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

Progress::Progress(std::ostream& out, ProgressStyle style, std::size_t total)
    : out_(out), style_(style), total_(total) {}

Progress::~Progress() {
    if (lineOpen_) out_ << '\n' << std::flush;
}

double Progress::elapsedSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::frameKept(int frame, const std::string& file) {
    ++kept_;
    if (style_ == ProgressStyle::Lines)
        out_ << "frame " << frame << " (" << done_ + kept_ << "/" << total_ << ") complete in " << file << ", kept\n"
             << std::flush;
}

void Progress::frameDone(int frame, const std::string& file) {
    ++done_;
    if (style_ == ProgressStyle::Quiet) return;
    // The rate counts the frames rendered; kept frames take no time.
    const double seconds = elapsedSeconds();
    const double fps = seconds > 0.0 ? static_cast<double>(done_) / seconds : 0.0;
    const std::string left = fps > 0.0 ? clockText(static_cast<double>(total_ - done_ - kept_) / fps) : "?";
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.2f fps, %s left", fps, left.c_str());
    const std::string count = std::to_string(done_ + kept_) + "/" + std::to_string(total_);
    if (style_ == ProgressStyle::Live) {
        // Carriage return and erase-to-end-of-line redraw the line in place.
        out_ << "\r\033[Kframe " << frame << "  " << count << "  " << rate << std::flush;
        lineOpen_ = true;
    } else {
        out_ << "frame " << frame << " (" << count << ") written to " << file << ", " << rate << '\n' << std::flush;
    }
}

void Progress::finish() {
    if (lineOpen_) out_ << '\n';
    lineOpen_ = false;
    if (style_ == ProgressStyle::Quiet) return;
    const double seconds = elapsedSeconds();
    char text[96];
    std::snprintf(text, sizeof text, "%zu frame(s) in %.1f s (%.2f fps)", done_, seconds,
                  seconds > 0.0 ? static_cast<double>(done_) / seconds : 0.0);
    out_ << text;
    if (kept_ > 0) out_ << ", " << kept_ << " complete already and kept";
    out_ << '\n' << std::flush;
}

} // namespace render
