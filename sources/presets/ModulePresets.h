#pragma once

#include "framework/BaseModule.h"
#include "presets/PresetRecords.h"

#include <ofxsupport/ImageEffect.h>

#include <memory>
#include <string>
#include <vector>

namespace PAVO {

/// The presets of one module that has them: its preset menu with the display
/// of the last preset loaded and the value to recall, the record its values
/// go into, and the mark a hand edit leaves on them. The effect instance owns
/// one beside each such module.
class ModulePresets {
public:
    /// Fetches the module's three preset parameters and fills its menu for
    /// the DRT target `drtKey`.
    ModulePresets(BaseModule& module, OFX::ImageEffect& owner, const std::string& drtKey);

    BaseModule& module() const { return module_; }
    const std::string& name() const { return module_.name(); }
    OFX::StrChoiceParam& presetChoiceParam() const { return *presetParam_; }
    void setPresetChoice(const std::string& value);

    /// After a hand edit of one of the module's look values: the menu shows
    /// "custom", the last-preset display gains its " (*)" mark (once), and so
    /// does the whole look's menu `globalPreset`. Nothing while a preset is
    /// applied, nor for changes the plug-in made itself.
    void onParamChanged(OFX::ChangeReason reason, const std::string& paramName, bool applyingPreset,
                        const OFX::StrChoiceParam& globalPreset);
    /// Records that a preset (a file path, or "" for the menu's value) was loaded.
    void markPresetLoaded(const std::string& value);
    /// Returns the menu to the last preset recorded as loaded, after a load
    /// failed; the last-preset display keeps what it shows.
    void restoreRecalledPreset();

    /// Makes the module's record anew, every covered parameter bound with its
    /// default, and returns it.
    std::vector<ModulePreset*> rebuildPresetRecords();
    /// Copies the current values into the record.
    void capturePresetValues();
    /// The record's values, converted and checked (PresetValueError otherwise).
    PresetValues presetValuesToApply() const;
    /// Sets the given values through the module's store.
    void applyPresetValues(const PresetValues& values);

private:
    BaseModule& module_;
    OFX::StrChoiceParam* presetParam_;
    OFX::StringParam* lastPresetParam_;
    OFX::StringParam* recallPresetParam_;
    /// One record named after the module; made on demand.
    std::unique_ptr<ModulePreset> record_;
};

/// Fills a preset menu from the preset library for the DRT target `drtKey`.
/// Before the library exists it offers only the hand-made entry.
void fillPresetChoice(const OFX::StrChoiceParam& menu, const std::string& drtKey);

} // namespace PAVO
