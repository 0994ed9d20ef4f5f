#pragma once

#include "framework/ModuleTable.h"
#include "framework/ParamStore.h"
#include "framework/ParamToolkit.h"

#include <ofxsupport/ImageEffect.h>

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
/// parameter map with a value store, an optional switch and reset button, the
/// parameters of module presets when it has them (their behaviour is the
/// presets' own), and the change reactions that keep them consistent.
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
    /// Applies the module's rules between its own parameters for a change of
    /// `paramName` (a curated choice writing the values it stands for, a hand
    /// edit of such a value selecting the hand-made entry) before the change
    /// goes on; nothing by default. Not called while a preset is applied.
    virtual void applyParamRules(OFX::ChangeReason, const std::string&) {}
    virtual void afterParamChange(const std::string&) {}
    /// Reacts to a change of one of the module's parameters: the switch
    /// updates the enabled states, the reset button resets, anything else
    /// updates the dependent controls.
    virtual bool onParamChanged(OFX::ChangeReason reason, const std::string& paramName);
    virtual bool isEnabled() const;
    virtual bool isEnabledAt(double time) const;
    virtual void setEnabled(bool on);
    /// Updates the module's dependent controls; nothing by default.
    virtual void updateControls(OFX::ChangeReason) {}
    /// Greys the controls that follow the switch while it is off.
    virtual void updateEnabledStates();

    /// Declares the module's group (and page) and its common parameters; returns
    /// the module's group and page for its own parameters.
    static ModuleGroup describeCommonParams(const ParamToolkit& toolkit, const CommonParamsSpec& spec,
                                            const std::string& parentGroup, const OFX::ParamDescriptor* modulePage,
                                            const ParamPlacement& presetStatus);

protected:
    /// Registers every entry of the table, replacing earlier entries.
    template <class Block>
    void registerParams(const ModuleTable<Block>& table) {
        table.forEachDef([this](const ParamDef& def) { registerParam(def.name, def.kind, def.flags); });
    }
    /// Finishes construction: registers the switch and, with presets, the
    /// preset menu and its status strings.
    void init(const std::string& module, bool supportsPresets);

    OFX::ImageEffect& owner_;
    std::string name_;
    ParamMap paramMap_;
    std::unique_ptr<OFXParamStore> store_;
    OFX::BooleanParam* enableParam_ = nullptr;
    bool supportsPresets_ = false;

private:
    void registerParam(const std::string& name, ParamKind kind, const ParamFlags& flags);
    void resetToDefaults();
};

/// The value preset menus and module presets show for hand-made settings.
inline constexpr const char* kCustomPreset = "custom";
/// What the last-preset display shows before any preset was loaded.
inline constexpr const char* kNoPresetLoaded = "-- none --";

} // namespace PAVO
