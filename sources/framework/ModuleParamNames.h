#pragma once
// The names of the parameters the framework gives every module, and of the
// whole look's preset parameters. Hosts store parameters by these names in
// their projects and preset files store values by them, so they are part of
// both formats: the framework, the presets and our host all spell them here.
// Header only, on the standard library alone, so that a host can use it.

#include <string>
#include <string_view>

namespace PAVO {

/// The parameters the framework gives the module whose parameter prefix is `module`.
struct ModuleParamNames {
    std::string module;

    std::string enabled() const { return module + "_enabled"; }
    std::string reset() const { return module + "_trigger_reset"; }
    std::string presetMenu() const { return module + "_preset"; }
    std::string lastPreset() const { return "last_" + module + "_preset"; }
    std::string recallPreset() const { return "recall_" + module + "_preset"; }
    std::string loadExternal() const { return module + "_preset_load_external"; }
    std::string group() const { return "group_" + module + "_module"; }
    std::string page() const { return "page_" + module + "_module"; }
};

/// The prefix of parameter `name`: the module it belongs to.
inline std::string_view modulePrefix(std::string_view name) { return name.substr(0, name.find('_')); }

/// The value preset menus and module presets show for hand-made settings.
inline constexpr const char* kCustomPreset = "custom";
/// What a last-preset display shows before any preset was loaded.
inline constexpr const char* kNoPresetLoaded = "-- none --";

/// The whole look's preset parameters, on the global page.
namespace look_params {
inline constexpr const char* kPresetMenu = "preset_global";
inline constexpr const char* kLastPreset = "last_preset_global";
inline constexpr const char* kRecallPreset = "recall_preset_global";
inline constexpr const char* kLoadExternal = "global_preset_load_external";
inline constexpr const char* kExport = "preset_save";
inline constexpr const char* kDrtTarget = "preset_drt_target";
} // namespace look_params

} // namespace PAVO
