#pragma once

#include "framework/ParamStore.h"
#include "framework/ParamToolkit.h"
#include "presets/PresetRecords.h"

#include <ofxsupport/ImageEffect.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PAVO {

/// Describe-time values of a module's common parameters.
struct CommonParamsSpec {
    std::string module;      ///< m
    std::string displayName; ///< e.g. "halation"
    std::string groupLabel;  ///< e.g. "HALATION"
    std::string pageLabel;   ///< e.g. "Halation"
    bool hasReset = true;
    bool hasPresets = true;
    bool switchDefault = false;
};

/// What every effect module has: a name that prefixes its parameters, a
/// parameter map with a value store, an optional switch, reset button and
/// module presets, and the change reactions that keep them consistent.
class BaseModule {
public:
    /// Throws std::invalid_argument without an owning instance.
    explicit BaseModule(OFX::ImageEffect* owner);
    virtual ~BaseModule();
    BaseModule(const BaseModule&) = delete;
    BaseModule& operator=(const BaseModule&) = delete;

    const std::string& name() const { return name_; }
    const ParamMap& paramMap() const { return paramMap_; }
    OFXParamStore& store() { return *store_; }
    const OFXParamStore& store() const { return *store_; }
    bool supportsPresets() const { return supportsPresets_; }

    virtual bool isPassThrough() const = 0;
    virtual void afterParamChange(const std::string&) {}
    /// Reacts to a change of one of the module's parameters (see the class note).
    virtual bool onParamChanged(OFX::ChangeReason reason, const std::string& paramName, bool applyingPreset,
                                const OFX::StrChoiceParam* globalPreset);
    virtual bool isEnabled() const;
    virtual bool isEnabledAt(double time) const;
    virtual void setEnabled(bool on);
    /// Updates the module's dependent controls; nothing by default.
    virtual void updateControls(OFX::ChangeReason) {}
    /// Records that a preset (a file path, or "" for the menu's value) was loaded.
    virtual void markPresetLoaded(const std::string& value);
    /// Greys the controls that follow the switch while it is off.
    virtual void updateEnabledStates();

    OFX::StrChoiceParam* presetChoiceParam() const { return presetParam_; }
    void setPresetChoice(const std::string& value);
    /// Returns the preset menu to the last preset recorded as loaded, after a
    /// load failed; the last-preset display keeps what it shows.
    void restoreRecalledPreset();

    /// Makes the module's preset record anew, every covered parameter bound with
    /// its default, and returns it. Throws std::invalid_argument without presets.
    std::vector<ModulePreset*> rebuildPresetRecords();
    /// Copies the current values into the record.
    void capturePresetValues();
    /// The record's values, converted and checked (PresetValueError otherwise).
    PresetValues presetValuesToApply() const;
    /// Sets the given values through the module's store.
    void applyPresetValues(const PresetValues& values);

    /// Declares the module's group (and page) and its common parameters; returns
    /// the module's group and page for its own parameters.
    static ModuleGroup describeCommonParams(const ParamToolkit& toolkit, const CommonParamsSpec& spec,
                                            const std::string& parentGroup, const OFX::ParamDescriptor* modulePage,
                                            const ParamPlacement& presetStatus);

protected:
    /// Registers every table entry of a value kind, replacing earlier entries.
    void registerParams(const ParamTable& table);
    /// Finishes construction: the switch, the preset parameters and the store.
    void init(const std::string& module, bool supportsPresets);

    OFX::ImageEffect& owner_;
    std::string name_;
    ParamMap paramMap_;
    std::unique_ptr<OFXParamStore> store_;
    OFX::BooleanParam* enableParam_ = nullptr;
    bool supportsPresets_ = false;
    OFX::StrChoiceParam* presetParam_ = nullptr;
    OFX::StringParam* lastPresetParam_ = nullptr;
    OFX::StringParam* recallPresetParam_ = nullptr;
    /// One record named after the module when it has presets; made on demand.
    std::map<std::string, std::unique_ptr<ModulePreset>> presetRecords_;

private:
    void registerParam(const std::string& name, ParamKind kind, const ParamFlags& flags);
    void resetToDefaults();
};

/// The value preset menus and module presets show for hand-made settings.
inline constexpr const char* kCustomPreset = "custom";
/// What the last-preset display shows before any preset was loaded.
inline constexpr const char* kNoPresetLoaded = "-- none --";

/// Fills a preset menu from the preset library for the DRT target `drtKey`.
/// Before the library exists it offers only the hand-made entry.
void fillPresetChoice(const OFX::StrChoiceParam& menu, const std::string& drtKey);

} // namespace PAVO
