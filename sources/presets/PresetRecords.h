#pragma once
// The records of a look preset file: the root with the product's descriptive
// members, and one record per preset-capable part of the effect holding the
// values of the parameters that belong to presets.

#include "framework/ParamStore.h"
#include "presets/Xmls.h"

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace PAVO {

/// Parameter values converted from a record and checked, ready to be set.
using PresetValues = std::vector<std::pair<std::string, ParamValue>>;

/// A member whose text cannot become its parameter's value.
class PresetValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The values of one part of the effect: every parameter of the map whose name
/// begins with the record's name and that belongs to presets.
class ModulePreset : public xmls::Serializable {
public:
    /// The name is the type name and the name the root binds the record under.
    explicit ModulePreset(const std::string& name);

    /// The record's own name (reading a file may change its type name, never this).
    const std::string& name() const { return name_; }
    /// Binds one member per covered parameter holding its default: text members
    /// first, then integers, then booleans.
    void prepareMembers(const ParamMap& params);
    /// Copies the current value of every covered parameter into its member.
    void captureValues(const ParamMap& params);
    /// The values applying the record sets, every one converted and checked
    /// against its parameter (numbers finite and in range, choices among the
    /// options). Members whose name contains "_preset" are never applied.
    /// Throws PresetValueError naming the first member that fails.
    PresetValues valuesToApply(const ParamMap& params) const;

private:
    bool covers(const std::string& paramName, const ParamEntry& entry) const;

    std::string name_;
    std::map<std::string, xmls::xString> texts_;
    std::map<std::string, xmls::xInt> integers_;
    std::map<std::string, xmls::xBool> booleans_;
};

/// The root of a preset file.
class PluginPreset : public xmls::Serializable {
public:
    PluginPreset();

    /// Sets the descriptive members; the creation time is the present local time.
    void setPluginInfo(const std::string& name, int major, int minor, int patch, const std::string& hostName,
                       const std::string& osType, int colorEngineVersion);
    /// Appends a record (not owned) and binds it under its name.
    void addModulePreset(ModulePreset& record);

    std::string pluginName() const { return pluginName_.text(); }
    /// The version members as numbers (see versionNumber in PresetFile.h).
    int32_t majorVersion() const;
    int32_t minorVersion() const;
    const std::vector<ModulePreset*>& modulePresets() const { return modulePresets_; }

private:
    xmls::xString pluginName_, versionMajor_, versionMinor_, versionPatch_, hostName_, osType_;
    xmls::xInt colorEngineVersion_;
    xmls::xString creationTime_;
    std::vector<ModulePreset*> modulePresets_;
};

/// The present local time formatted with strftime's `format`.
std::string localTimeText(const char* format);

} // namespace PAVO
