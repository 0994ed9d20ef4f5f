#pragma once
// Moving looks between an effect instance and preset files.

#include "presets/PresetInstance.h"
#include "presets/PresetRecords.h"

#include <memory>
#include <string>

namespace PAVO {

class IDialogs;
class PresetWrapper;

/// The load target that means the whole look.
inline constexpr const char* kGlobalPresetTarget = "global";

/// A new root with the instance's "global" record and one record per
/// preset-capable module, every covered parameter bound with its default;
/// with values, the descriptive members are set and the current values captured.
std::unique_ptr<PluginPreset> buildPluginPreset(IPresetInstance& instance, bool withValues);

/// The file name the export picker proposes: product + "_preset_" + yymmdd-HHMMSS + ".xml".
std::string defaultExportFileName(const std::string& productName);

/// Asks for a file and writes the instance's look to it. The file appears only
/// complete: it is written next to its final name and then renamed over it.
/// A failure is reported to the user with the path and the reason.
void exportPreset(IPresetInstance& instance, IDialogs& dialogs);

/// Tells the user that a file is not a preset this plug-in can load.
void showNotValidPreset(IDialogs& dialogs, const std::string& productName);

/// Loads `wrapper`'s file into the whole look (target "global") or one module.
/// The file is read and every value checked before the first parameter is set,
/// so a refused file changes nothing, and every refusal is shown to the user
/// with a warning or an error icon. `reason` is the change that asked for the
/// load: only a user's own choice is told about an older preset version.
bool loadPreset(IPresetInstance& instance, IDialogs& dialogs, const PresetWrapper& wrapper, const std::string& target,
                OFX::ChangeReason reason);

} // namespace PAVO
