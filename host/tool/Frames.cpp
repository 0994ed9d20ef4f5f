#include "Frames.h"

#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

namespace render {

namespace {

/// Reads a signed integer at the front of `text` and drops it from `text`.
std::optional<int> takeInteger(std::string_view& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

bool takeChar(std::string_view& text, char c) {
    if (!text.starts_with(c)) return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::size_t FrameRange::count() const {
    return static_cast<std::size_t>((static_cast<long long>(last) - first) / step + 1);
}

int FrameRange::at(std::size_t index) const { return static_cast<int>(first + static_cast<long long>(index) * step); }

std::string FrameRange::text() const {
    std::string text = std::to_string(first);
    text.append("-").append(std::to_string(last));
    if (step != 1) text.append("x").append(std::to_string(step));
    return text;
}

FrameRange parseFrameRange(std::string_view text) {
    // Appended piece by piece: GCC 12 at -O3 misreads "..." + std::string as an overlapping copy.
    std::string quoted = "\"";
    quoted.append(text).append("\"");
    std::string_view rest = text;
    const auto first = takeInteger(rest);
    std::optional<int> last = first;
    std::optional<int> step = 1;
    if (first && takeChar(rest, '-')) {
        last = takeInteger(rest);
        if (last && takeChar(rest, 'x')) step = takeInteger(rest);
    }
    if (!first || !last || !step || !rest.empty())
        throw UsageError("--frames expects FIRST-LAST or FIRST-LASTxSTEP (e.g. 1001-1100x2), not " + quoted);
    if (*last < *first) throw UsageError("--frames " + quoted + " ends before it starts");
    if (*step < 1) throw UsageError("--frames " + quoted + " needs a step of at least 1");
    const FrameRange range{*first, *last, *step};
    if (range.count() > static_cast<std::size_t>(kMaxFrames))
        throw UsageError("--frames " + quoted + " holds " + std::to_string(range.count()) +
                         " frames; one run renders at most " + std::to_string(kMaxFrames) +
                         " (split the range into chunks)");
    return range;
}

FramePattern::FramePattern(std::string before, std::string after, int width)
    : before_(std::move(before)), after_(std::move(after)), width_(width) {}

std::optional<FramePattern> FramePattern::find(const std::string& text) {
    const auto pattern = [&](std::size_t at, std::size_t after, std::size_t width) {
        // Wider placeholders would give file names that differ in padding only.
        if (width > static_cast<std::size_t>(kMaxFrameDigits))
            throw UsageError("the frame number in " + text + " is padded to " + std::to_string(width) +
                             " digits; at most " + std::to_string(kMaxFrameDigits) + " are possible");
        return FramePattern(text.substr(0, at), text.substr(after), static_cast<int>(width));
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '#') {
            const std::size_t end = text.find_first_not_of('#', at);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            return pattern(at, stop, stop - at);
        }
        if (text[at] != '%') continue;
        // %d or %0Nd
        std::size_t digits = at + 1;
        std::size_t width = 1;
        if (digits < text.size() && text[digits] == '0') {
            const std::size_t end = text.find_first_not_of("0123456789", digits);
            if (end == std::string::npos || end == digits + 1 || text[end] != 'd') continue;
            const auto [last, error] = std::from_chars(text.data() + digits + 1, text.data() + end, width);
            // A width too large to count is too wide all the same.
            if (error != std::errc() || last != text.data() + end) width = std::string::npos;
            digits = end;
        }
        if (digits < text.size() && text[digits] == 'd' && width >= 1) return pattern(at, digits + 1, width);
    }
    return std::nullopt;
}

std::string FramePattern::path(int frame) const {
    // Room for kMaxFrameDigits digits, a sign and the end.
    char number[kMaxFrameDigits + 2];
    std::snprintf(number, sizeof number, "%0*d", width_, frame);
    return before_ + number + after_;
}

std::optional<int> FramePattern::frameOf(std::string_view text) const {
    if (text.size() <= before_.size() + after_.size() || !text.starts_with(before_) || !text.ends_with(after_))
        return std::nullopt;
    const std::string_view number = text.substr(before_.size(), text.size() - before_.size() - after_.size());
    int frame = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), frame);
    // The padding must be the pattern's: "a.7.exr" is no frame of "a.####.exr".
    if (error != std::errc() || end != number.data() + number.size() || path(frame) != text) return std::nullopt;
    return frame;
}

std::vector<FrameRun> frameRuns(const std::vector<int>& frames) {
    std::vector<FrameRun> runs;
    for (const int frame : frames) {
        if (!runs.empty() && static_cast<long long>(frame) == static_cast<long long>(runs.back().last) + 1)
            runs.back().last = frame;
        else
            runs.push_back({frame, frame});
    }
    return runs;
}

std::string frameList(const std::vector<int>& frames) {
    std::string text;
    for (const FrameRun& run : frameRuns(frames)) {
        if (!text.empty()) text += ", ";
        text += std::to_string(run.first);
        if (run.last != run.first) text.append("-").append(std::to_string(run.last));
    }
    return text;
}

std::string missingFramesProblem(const std::string& input, const std::vector<int>& missing) {
    return "missing input frame(s) " + frameList(missing) + " of " + input;
}

FrameFiles findFrameFiles(const std::string& input, const FrameRange& range) {
    FrameFiles files;
    const auto pattern = FramePattern::find(input);
    // A single file serves every frame: it is looked for once.
    const bool stillExists = !pattern && std::filesystem::exists(input);
    for (std::size_t i = 0; i < range.count(); ++i) {
        const int frame = range.at(i);
        const bool exists = pattern ? std::filesystem::exists(pattern->path(frame)) : stillExists;
        (exists ? files.found : files.missing).push_back(frame);
    }
    return files;
}

std::vector<int> framesInFolder(const std::string& input) {
    std::vector<int> frames;
    const auto pattern = FramePattern::find(input);
    if (!pattern) return frames;
    const std::filesystem::path folder = std::filesystem::path(pattern->path(0)).parent_path();
    if (std::filesystem::path(pattern->path(1)).parent_path() != folder)
        throw UsageError("the frame number of " + input +
                         " lies in a folder's name; say which frames with --frames FIRST-LAST");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string name = (folder / entry.path().filename()).string();
        if (const auto frame = pattern->frameOf(name)) frames.push_back(*frame);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

} // namespace render
