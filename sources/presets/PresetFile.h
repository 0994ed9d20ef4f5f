#pragma once
// Preset files as outside input: read only as regular files of bounded size,
// and the descriptive members that identify the product and version.

#include "presets/XmlDocument.h"

#include <cstdint>
#include <string>

namespace PAVO {

/// Reads the file at `path` into `text`. Only a regular file of at most
/// xmls::kMaxDocumentBytes is read (never a folder, device or pipe); otherwise
/// returns false with the reason in `error`.
bool readPresetFile(const std::string& path, std::string& text, std::string& error);

/// The members of a preset's root that the library and the loader look at.
/// A version stays -1 when its member is absent.
struct PresetHeader {
    bool hasRoot = false; ///< the root element is "SerializableClass"
    std::string pluginName;
    int32_t major = -1;
    int32_t minor = -1;
    std::string drtTarget;
};

/// Reads the root's "Member" children in order; a member without text reads as
/// empty. A version member without digits throws
/// std::invalid_argument("invalid stoi argument"), one that overflows
/// std::out_of_range("stoi argument out of range").
PresetHeader readPresetHeader(const xmls::XmlElement& root);

/// A version member's text as a number, with the errors of readPresetHeader.
int32_t versionNumber(const std::string& text);

} // namespace PAVO

namespace PAVO {

/// Writes `text` to `path` so that the file appears only complete: a new file
/// beside it is written, flushed to disk and renamed over `path`. On failure
/// nothing is left behind, `path` is untouched and `error` says why.
bool writeFileReplacing(const std::string& path, const std::string& text, std::string& error);

} // namespace PAVO
