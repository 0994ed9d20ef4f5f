#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace render {

/// What an image file states about its colour encoding.
struct FileEncoding {
    /// The label of the colorManagement_cmsChoices option the effect takes the
    /// file's pixels as; empty when the effect has no such option.
    std::string label;
    /// What the file states, as the message to the user quotes it.
    std::string statement;
    /// The file holds linear ACES2065-1 (AP0 primaries): the host turns its
    /// pixels into ACEScg (`label`) for the effect, and the output back.
    bool ap0 = false;
};

/// The encoding `path` states: a colour-space name of the encodings' registry
/// in its own tag (an EXR file's "colorInteropID", the image description of
/// DPX and TIFF files) or in OpenImageIO's colour space ("sRGB", "Rec709",
/// "ACEScg", ...); for linear light, the primaries an EXR file's
/// chromaticities name (AP0 among them); 8-bit PNG, JPEG and TIFF files
/// without a colour space as sRGB. Nothing when the file states nothing (or
/// cannot be read: reading it reports that).
std::optional<FileEncoding> statedEncoding(const std::filesystem::path& path);

/// The colour-space names `path` states, most specific first: its own tag,
/// then OpenImageIO's colour space. Empty when it states none.
std::vector<std::string> statedColourNames(const std::filesystem::path& path);

} // namespace render
