#pragma once

#include "presets/PresetInstance.h"

#include <string>

namespace PAVO {

class IDialogs;

/// Runs the global page's preset commands for a change of `name`: export, DRT
/// target, open and refresh the user presets, and loading a preset chosen in a
/// preset menu or picked with a "Load External Preset" button, with the menus
/// and their "last_" and "recall_" companions kept in step. Changes the
/// plug-in made itself are left alone. Returns false when the change must not
/// go on to the modules: a load that was cancelled or asked for "custom".
bool handlePresetCommand(IPresetInstance& instance, IDialogs& dialogs, OFX::ChangeReason reason,
                         const std::string& name);

/// Refills the global preset menu and every module preset menu for the current
/// DRT target; with `chooseCustom`, also sets each of them to "custom".
void refillPresetMenus(IPresetInstance& instance, bool chooseCustom);

} // namespace PAVO
