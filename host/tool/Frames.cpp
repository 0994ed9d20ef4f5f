#include "Frames.h"

#include "CommandLine.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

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

std::vector<int> FrameRange::frames() const {
    std::vector<int> list;
    for (long long frame = first; frame <= last; frame += step) list.push_back(static_cast<int>(frame));
    return list;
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
    return {*first, *last, *step};
}

FramePattern::FramePattern(std::string before, std::string after, int width)
    : before_(std::move(before)), after_(std::move(after)), width_(width) {}

std::optional<FramePattern> FramePattern::find(const std::string& text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '#') {
            const std::size_t end = text.find_first_not_of('#', at);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            return FramePattern(text.substr(0, at), text.substr(stop), static_cast<int>(stop - at));
        }
        if (text[at] != '%') continue;
        // %d or %0Nd
        std::size_t digits = at + 1;
        int width = 1;
        if (digits < text.size() && text[digits] == '0') {
            const std::size_t end = text.find_first_not_of("0123456789", digits);
            if (end == std::string::npos || end == digits + 1 || text[end] != 'd') continue;
            width = std::atoi(text.c_str() + digits + 1);
            digits = end;
        }
        if (digits < text.size() && text[digits] == 'd' && width >= 1 && width <= 16)
            return FramePattern(text.substr(0, at), text.substr(digits + 1), width);
    }
    return std::nullopt;
}

std::string FramePattern::path(int frame) const {
    char number[32];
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
