#pragma once
// The colour encoding a render takes: the one the command line sets, else the
// one its input file states, else the parameter's own value.

#include "CommandLine.h"

#include <ofxhost/Instance.h>

#include <optional>
#include <string>

namespace render {

/// The effect's parameter for the encoding of its images.
inline constexpr const char* kEncodingParam = "colorManagement_cmsChoices";

/// What decides the encoding.
enum class EncodingSource {
    /// --set colorManagement_cmsChoices=...
    CommandLine,
    /// The file states it, and the effect has an option for it.
    File,
    /// The parameter's value: the file states nothing, or an encoding the effect has no option for.
    Parameter,
};

/// The encoding a render of a file takes, and why.
struct EncodingChoice {
    /// The colorManagement_cmsChoices option.
    std::string label;
    EncodingSource source = EncodingSource::Parameter;
    /// What the file states, as messages quote it; empty when it states nothing.
    std::string statement;
    /// The file holds ACES2065-1, which the host turns into ACEScg (`label`) and back.
    bool ap0 = false;
};

/// The encoding a render of `file` (an image file, or empty for the built-in
/// chart, which states nothing) takes with this command line, the instance's
/// parameters as they are. Nothing when the effect has no such parameter.
std::optional<EncodingChoice> chooseEncoding(const ofxhost::Instance& instance, const Options& options,
                                             const std::string& file);

/// Why the choice was made, in a few words: "--set colorManagement_cmsChoices",
/// "the file states colour space sRGB", ...
std::string encodingReason(const EncodingChoice& choice);

} // namespace render
