#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace render {

/// What an image file states about its colour encoding.
struct FileEncoding {
    /// The label of the colorManagement_cmsChoices option the file's encoding
    /// is; empty when the effect has no such option.
    std::string label;
    /// What the file states, as the message to the user quotes it.
    std::string statement;
};

/// The encoding `path` states: OpenImageIO's colour-space metadata ("sRGB",
/// "Rec709", "linear", "ACEScg"), 8-bit PNG, JPEG and TIFF files without it as
/// sRGB, and for linear light the primaries an EXR file's chromaticities name.
/// Nothing when the file states nothing (or cannot be read: reading it reports that).
std::optional<FileEncoding> statedEncoding(const std::filesystem::path& path);

} // namespace render
