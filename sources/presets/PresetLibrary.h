#pragma once
// The process-wide catalogue of look presets: built-in presets per DRT target,
// user presets, and external files the user loaded.

#include <ofxsupport/Params.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PAVO {

class IBaseFactory;

/// Where a preset file comes from.
enum class PresetOrigin : int { BuiltIn = 0, User = 1, External = 2 };

/// One preset file: its path, display name, the version that wrote it and its DRT tag.
class PresetWrapper {
public:
    /// Reads the file's header. Throws std::runtime_error with the reason when
    /// the file is unreadable, refused as input, not a preset, or holds
    /// unusable version numbers (after logging why).
    PresetWrapper(const std::string& path, PresetOrigin origin, const std::map<std::string, std::string>& drtTargets);

    const std::string& path() const { return path_; }
    const std::string& displayName() const { return displayName_; }
    PresetOrigin origin() const { return origin_; }
    const std::string& pluginName() const { return pluginName_; }
    int32_t majorVersion() const { return major_; }
    int32_t minorVersion() const { return minor_; }
    const std::string& drtTag() const { return drtTag_; }
    /// What a preset menu holds for it: "custom" for an external file, else the path.
    std::string choiceValue() const;

private:
    void readHeader(const std::map<std::string, std::string>& drtTargets);

    std::string path_;
    std::string displayName_;
    PresetOrigin origin_;
    std::string pluginName_;
    int32_t major_ = -1;
    int32_t minor_ = -1;
    std::string drtTag_;
};

/// Origin tag + " " + the file name after the last path separator, without a
/// final ".xml" (only when the first ".xml" ends the name).
std::string presetDisplayName(PresetOrigin origin, const std::string& path);

/// The ".xml" files of `folder` (not recursive), in byte order, without folder.
/// A missing folder gives an empty list.
std::vector<std::string> listPresetFiles(const std::string& folder);

class PresetLibrary {
public:
    /// Scans the built-in presets of the bundle, then the user presets.
    explicit PresetLibrary(const IBaseFactory& factory);
    ~PresetLibrary();
    PresetLibrary(const PresetLibrary&) = delete;
    PresetLibrary& operator=(const PresetLibrary&) = delete;

    /// Rescans the built-in presets when asked, then always the user presets.
    void refreshPresets(bool includeBuiltIn);
    std::map<std::string, std::string> drtTargets() const { return drtTargets_; }
    /// Replaces the options of `menu`: "-- custom --", the built-in presets of
    /// `drtKey`, then every user (and external) preset, each in path order.
    void fillPresetChoice(const OFX::StrChoiceParam& menu, const std::string& drtKey) const;
    /// The wrapper of `path`: a built-in one, a user one, or a new external one.
    /// Throws the wrapper's error when a new external file cannot be read.
    const PresetWrapper& wrapperForPath(const std::string& path);

private:
    using WrapperMap = std::map<std::string, std::unique_ptr<PresetWrapper>>;

    void scanBuiltIn();
    void scanUser();
    /// Wrappers of `folder`'s preset files, skipping (with a log line) those that fail.
    std::vector<std::unique_ptr<PresetWrapper>> wrapFolder(const std::string& folder, PresetOrigin origin) const;
    bool matchesVersion(const PresetWrapper& wrapper) const;

    const IBaseFactory& factory_;
    std::map<std::string, std::string> drtTargets_;
    std::map<std::string, WrapperMap> builtIn_;
    WrapperMap user_;
};

} // namespace PAVO
