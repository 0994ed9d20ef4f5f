#pragma once
// What tessaline-render --info reports of a shot: its frames, the first one's
// pixels, the encoding a render takes, and the memory it needs.

#include "CommandLine.h"
#include "EncodingChoice.h"
#include "Frames.h"
#include "ImageFiles.h"

#include <ofxhost/Instance.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace render {

/// A render's OUTPUT as --info sees it.
struct OutputInfo {
    std::string file;
    bool numbered = false;
    /// Why a render would refuse to write it; empty when it would not.
    std::string problem;
};

/// What --info reports of a shot.
struct ShotInfo {
    std::string input;
    /// Whether INPUT holds a frame number pattern.
    bool numbered = false;
    /// The frames looked at: --frames, else the first to the last frame of a
    /// numbered INPUT's folder; nothing for a single image without --frames.
    std::optional<FrameRange> range;
    FrameFiles frames;
    /// The file the image's facts come from: the first frame found; nothing when none is.
    std::optional<std::string> file;
    std::optional<ImageHeader> image;
    /// Why `file` cannot be read; empty when it can.
    std::string unreadable;
    /// The encoding a render takes; nothing when the image is unknown or the effect has no such choice.
    std::optional<EncodingChoice> encoding;
    /// The effect's own estimate of the memory it needs for a frame of the image's size.
    std::optional<ofxhost::VramRequirements> effectMemory;
    std::optional<OutputInfo> output;
};

/// The files of the shot --info asks about (INPUT, --frames, OUTPUT): which
/// frames exist, the first one's header, whether a render could write OUTPUT.
/// Throws UsageError when INPUT's frame number lies in a folder's name and
/// --frames does not say which frames.
ShotInfo inspectShot(const Options& options);

/// The memory a tessaline-render run needs for frames of this size: its peak
/// resident memory on a sequence with every texture module on, measured on the
/// CPU back end (the README's table), stays under 256 MiB + 320 bytes a pixel.
std::uint64_t renderMemoryBytes(int width, int height);

/// What would stop a render of the shot, a line each; empty when nothing would.
std::vector<std::string> shotProblems(const ShotInfo& info);

/// The report as lines of text for a reader.
void writeShotInfo(std::ostream& out, const ShotInfo& info);

/// The report as JSON for programs (tessaline-opencue).
void writeShotInfoJson(std::ostream& out, const ShotInfo& info);

} // namespace render
