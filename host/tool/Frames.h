#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace render {

/// The frames of --frames A-B[xSTEP]: first to last (inclusive) every step.
struct FrameRange {
    int first = 0;
    int last = 0;
    int step = 1;

    /// The frame numbers in rendering order.
    std::vector<int> frames() const;
};

/// Reads "A", "A-B" or "A-BxSTEP" (A and B may be negative, A <= B, STEP >= 1);
/// throws UsageError.
FrameRange parseFrameRange(std::string_view text);

/// A file name with a frame number placeholder: a run of '#' (padded to as many
/// digits as there are '#') or printf's %d / %0Nd.
class FramePattern {
public:
    /// The first placeholder in `text`; nothing when it has none.
    static std::optional<FramePattern> find(const std::string& text);

    /// The file name of one frame; negative frames keep their sign before the padding ("-007").
    std::string path(int frame) const;

private:
    FramePattern(std::string before, std::string after, int width);

    std::string before_;
    std::string after_;
    int width_;
};

/// Frame numbers as short text, runs of consecutive numbers joined: "3, 7-9, 12".
std::string frameList(const std::vector<int>& frames);

} // namespace render
