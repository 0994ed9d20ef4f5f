#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace render {

/// The most frames one run renders; longer ranges are split into chunks.
inline constexpr long long kMaxFrames = 1000000;

/// The most digits a frame number placeholder pads to.
inline constexpr int kMaxFrameDigits = 16;

/// The frames of --frames A-B[xSTEP]: first to last (inclusive) every step.
/// The frames are worked out one at a time, never listed.
struct FrameRange {
    int first = 0;
    int last = 0;
    int step = 1;

    /// How many frames the range holds.
    std::size_t count() const;
    /// The frame at `index` (below count()) in rendering order.
    int at(std::size_t index) const;
    /// The range as --frames takes it: "FIRST-LAST", with "xSTEP" when the step is not 1.
    std::string text() const;
};

/// Reads "A", "A-B" or "A-BxSTEP" (A and B may be negative, A <= B, STEP >= 1,
/// at most kMaxFrames frames); throws UsageError.
FrameRange parseFrameRange(std::string_view text);

/// A file name with a frame number placeholder: a run of '#' (padded to as many
/// digits as there are '#') or printf's %d / %0Nd.
class FramePattern {
public:
    /// The first placeholder in `text`; nothing when it has none. Throws
    /// UsageError for a placeholder wider than kMaxFrameDigits.
    static std::optional<FramePattern> find(const std::string& text);

    /// The file name of one frame; negative frames keep their sign before the padding ("-007").
    std::string path(int frame) const;
    /// The frame whose file name `text` is: the one frame whose path() it is; nothing for other names.
    std::optional<int> frameOf(std::string_view text) const;

private:
    FramePattern(std::string before, std::string after, int width);

    std::string before_;
    std::string after_;
    int width_;
};

/// A run of consecutive frame numbers, first to last (inclusive).
struct FrameRun {
    int first = 0;
    int last = 0;
    bool operator==(const FrameRun&) const = default;
};

/// Frame numbers in increasing order as runs of consecutive numbers.
std::vector<FrameRun> frameRuns(const std::vector<int>& frames);

/// Frame numbers in increasing order as short text, runs of consecutive numbers joined: "3, 7-9, 12".
std::string frameList(const std::vector<int>& frames);

/// "missing input frame(s) 3, 7-9 of INPUT".
std::string missingFramesProblem(const std::string& input, const std::vector<int>& missing);

/// The frames of a range whose files exist, and those whose files do not.
struct FrameFiles {
    std::vector<int> found;
    std::vector<int> missing;
};

/// Which frames of `range` have a file: `input` a frame number pattern, or a
/// single file that serves every frame.
FrameFiles findFrameFiles(const std::string& input, const FrameRange& range);

/// The frames that have a file in the folder of `input`, a file name with a
/// frame number pattern, in increasing order. Throws UsageError when the
/// pattern lies in a folder's name.
std::vector<int> framesInFolder(const std::string& input);

} // namespace render
