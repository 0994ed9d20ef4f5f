#pragma once

#include "framework/ModuleDescriptor.h"
#include "framework/ModuleTable.h"
#include "framework/ParamStore.h"
#include "framework/ParamToolkit.h"

#include <ofxsupport/ImageEffect.h>

#include <string>
#include <vector>

namespace PAVO {

/// The registered entry of `def`: its parameter of `owner`, fetched as its
/// kind, with its flags. Throws when the host lacks it.
ParamEntry registeredEntry(OFX::ImageEffect& owner, const ParamDef& def);

/// What every effect module has: a name that prefixes its parameters, a
/// parameter map with a value store, an optional switch and reset button, the
/// parameters of module presets when it has them (their behaviour is the
/// presets' own), and the change reactions that keep them consistent.
class BaseModule {
public:
    /// Registers the common parameters the framework gives `identity`; throws
    /// std::invalid_argument without an owning instance, and the host's error
    /// when it lacks one of them.
    BaseModule(OFX::ImageEffect* owner, const ModuleIdentity& identity);
    virtual ~BaseModule();
    BaseModule(const BaseModule&) = delete;
    BaseModule& operator=(const BaseModule&) = delete;

    const std::string& name() const { return name_; }
    const ParamMap& paramMap() const { return paramMap_; }
    OFXParamStore& store() { return store_; }
    const OFXParamStore& store() const { return store_; }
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

protected:
    /// Registers every entry of the table, replacing earlier entries.
    template <class Block>
    void registerParams(const ModuleTable<Block>& table) {
        table.forEachDef([this](const ParamDef& def) { registerParam(def); });
    }
    OFX::ImageEffect& owner_;
    std::string name_;
    ParamMap paramMap_;
    OFXParamStore store_{paramMap_};
    OFX::BooleanParam* enableParam_ = nullptr;
    bool supportsPresets_ = false;

private:
    void registerParam(const ParamDef& def);
    void resetToDefaults();
};

} // namespace PAVO
