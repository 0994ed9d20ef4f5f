#include "framework/BaseModule.h"

#include <stdexcept>

namespace PAVO {

BaseModule::BaseModule(OFX::ImageEffect* owner)
    : owner_(owner ? *owner : throw std::invalid_argument("a module needs the effect instance that owns it")),
      store_(std::make_unique<OFXParamStore>(paramMap_)) {}

BaseModule::~BaseModule() = default;

void BaseModule::registerParam(const std::string& name, ParamKind kind, const ParamFlags& flags) {
    OFX::Param* param = nullptr;
    switch (kind) {
    case ParamKind::Double:
        param = owner_.fetchParam<OFX::DoubleParam>(name);
        break;
    case ParamKind::Integer:
        param = owner_.fetchParam<OFX::IntParam>(name);
        break;
    case ParamKind::Boolean:
        param = owner_.fetchParam<OFX::BooleanParam>(name);
        break;
    case ParamKind::String:
        param = owner_.fetchParam<OFX::StringParam>(name);
        break;
    case ParamKind::Choice:
        param = owner_.fetchParam<OFX::ChoiceParam>(name);
        break;
    case ParamKind::StringChoice:
        param = owner_.fetchParam<OFX::StrChoiceParam>(name);
        break;
    }
    paramMap_[name] = ParamEntry{param, kind, flags};
}

void BaseModule::init(const std::string& module, bool supportsPresets) {
    name_ = module;
    supportsPresets_ = supportsPresets;
    const ParamDef switchDef = moduleSwitch(module, false);
    if (owner_.paramType(switchDef.name) == kOfxParamTypeBoolean) {
        enableParam_ = owner_.fetchParam<OFX::BooleanParam>(switchDef.name);
        registerParam(switchDef.name, switchDef.kind, switchDef.flags);
    }
    if (supportsPresets) {
        registerParam(module + "_preset", ParamKind::StringChoice, {false, true, false, false});
        registerParam("last_" + module + "_preset", ParamKind::String, {});
        registerParam("recall_" + module + "_preset", ParamKind::String, {});
    }
    store_ = std::make_unique<OFXParamStore>(paramMap_);
    updateEnabledStates();
}

bool BaseModule::onParamChanged(OFX::ChangeReason reason, const std::string& paramName) {
    if (enableParam_ && paramName == enableParam_->name())
        updateEnabledStates();
    else
        updateControls(reason);
    if (paramName == name_ + "_trigger_reset") resetToDefaults();
    return true;
}

void BaseModule::resetToDefaults() {
    for (const auto& [name, e] : paramMap_) {
        if (!e.flags.resetByModule) continue;
        switch (e.kind) {
        case ParamKind::Double: {
            auto* p = static_cast<OFX::DoubleParam*>(e.param);
            p->setValue(p->getDefault());
            break;
        }
        case ParamKind::Integer: {
            auto* p = static_cast<OFX::IntParam*>(e.param);
            p->setValue(p->getDefault());
            break;
        }
        case ParamKind::Choice: {
            auto* p = static_cast<OFX::ChoiceParam*>(e.param);
            p->setValue(p->getDefault());
            break;
        }
        case ParamKind::Boolean: {
            auto* p = static_cast<OFX::BooleanParam*>(e.param);
            p->setValue(p->getDefault());
            break;
        }
        case ParamKind::String: {
            auto* p = static_cast<OFX::StringParam*>(e.param);
            p->setValue(p->getDefault());
            break;
        }
        case ParamKind::StringChoice:
            break;
        }
    }
}

bool BaseModule::isEnabled() const { return enableParam_ ? enableParam_->getValue() : true; }

bool BaseModule::isEnabledAt(double time) const { return enableParam_ ? enableParam_->getValueAtTime(time) : true; }

void BaseModule::setEnabled(bool on) {
    if (enableParam_) guardedSet(*enableParam_, on);
}

void BaseModule::updateEnabledStates() {
    const bool on = isEnabled();
    for (const auto& [name, e] : paramMap_)
        if (e.flags.followsEnable) e.param->setEnabled(on);
    if (enableParam_) enableParam_->setEnabled(true);
    updateControls(OFX::ChangeReason::PluginEdited);
}

ModuleGroup BaseModule::describeCommonParams(const ParamToolkit& toolkit, const CommonParamsSpec& spec,
                                             const std::string& parentGroup, const OFX::ParamDescriptor* modulePage,
                                             const ParamPlacement& presetStatus) {
    const std::string& m = spec.module;
    ModuleGroup mg = toolkit.makeModuleGroup(parentGroup, modulePage, m, spec.groupLabel, spec.pageLabel, false);
    const ParamPlacement at{mg.group.name(), &mg.page};
    toolkit.defineFromTable(at, moduleSwitch(m, spec.switchDefault));
    if (spec.hasReset)
        toolkit.definePushButton(at, m + "_trigger_reset", "\xF0\x9F\x94\x84 Reset",
                                 "Resets the module values back to default.", false);
    if (spec.hasPresets) {
        toolkit.defineStringChoice(at, m + "_preset", "preset", "Loads preset for the module.", false, true,
                                   kCustomPreset);
        toolkit.defineString(presetStatus, "last_" + m + "_preset", spec.displayName,
                             spec.displayName + ": latest preset loaded", kNoPresetLoaded, false,
                             spec.displayName.empty(), false);
        toolkit.defineString(presetStatus, "recall_" + m + "_preset", spec.displayName + ": recall preset loaded",
                             spec.displayName + ": recall preset loaded", kCustomPreset, false, true, false);
        toolkit.definePushButton(at, m + "_preset_load_external", "Load External Preset",
                                 "Loads the look values from a XML preset file.", true);
    }
    return mg;
}

} // namespace PAVO
