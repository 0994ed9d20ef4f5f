#include "Frames.h"

#include "CommandLine.h"

#include <charconv>
#include <cstdio>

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

std::string frameList(const std::vector<int>& frames) {
    std::string text;
    for (std::size_t i = 0; i < frames.size();) {
        std::size_t end = i + 1;
        while (end < frames.size() && frames[end] == frames[end - 1] + 1) ++end;
        if (!text.empty()) text += ", ";
        text += std::to_string(frames[i]);
        if (end - i > 1) text.append("-").append(std::to_string(frames[end - 1]));
        i = end;
    }
    return text;
}

} // namespace render
