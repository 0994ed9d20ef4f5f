#include "framework/BaseModule.h"

#include <stdexcept>

namespace PAVO {

BaseModule::BaseModule(OFX::ImageEffect* owner, const ModuleIdentity& identity)
    : owner_(owner ? *owner : throw std::invalid_argument("a module needs the effect instance that owns it")),
      name_(identity.name), supportsPresets_(identity.kind == ModuleKind::Texture && identity.hasPresets) {
    for (const CommonParam& common : commonParams(identity))
        if (common.def.kind != ParamKind::PushButton) registerParam(common.def);
    if (identity.kind == ModuleKind::Texture)
        enableParam_ = owner_.fetchParam<OFX::BooleanParam>(identity.names().enabled());
}

BaseModule::~BaseModule() = default;

ParamEntry registeredEntry(OFX::ImageEffect& owner, const ParamDef& def) {
    OFX::Param* param = nullptr;
    switch (def.kind) {
    case ParamKind::Double:
        param = owner.fetchParam<OFX::DoubleParam>(def.name);
        break;
    case ParamKind::Integer:
        param = owner.fetchParam<OFX::IntParam>(def.name);
        break;
    case ParamKind::Boolean:
        param = owner.fetchParam<OFX::BooleanParam>(def.name);
        break;
    case ParamKind::String:
        param = owner.fetchParam<OFX::StringParam>(def.name);
        break;
    case ParamKind::Choice:
        param = owner.fetchParam<OFX::ChoiceParam>(def.name);
        break;
    case ParamKind::StringChoice:
        param = owner.fetchParam<OFX::StrChoiceParam>(def.name);
        break;
    case ParamKind::PushButton:
        throw std::logic_error("push buttons hold no value to register: " + def.name);
    }
    return {param, def.kind, def.flags};
}

void BaseModule::registerParam(const ParamDef& def) { paramMap_[def.name] = registeredEntry(owner_, def); }

bool BaseModule::onParamChanged(OFX::ChangeReason reason, const std::string& paramName) {
    if (enableParam_ && paramName == enableParam_->name())
        updateEnabledStates();
    else
        updateControls(reason);
    if (paramName == ModuleParamNames{name_}.reset()) resetToDefaults();
    return true;
}

namespace {
template <class Param>
void resetToDefault(OFX::Param* param) {
    auto* p = static_cast<Param*>(param);
    p->setValue(p->getDefault());
}
} // namespace

void BaseModule::resetToDefaults() {
    for (const auto& [name, e] : paramMap_) {
        if (!e.flags.resetByModule) continue;
        switch (e.kind) {
        case ParamKind::Double:
            resetToDefault<OFX::DoubleParam>(e.param);
            break;
        case ParamKind::Integer:
            resetToDefault<OFX::IntParam>(e.param);
            break;
        case ParamKind::Choice:
            resetToDefault<OFX::ChoiceParam>(e.param);
            break;
        case ParamKind::Boolean:
            resetToDefault<OFX::BooleanParam>(e.param);
            break;
        case ParamKind::String:
            resetToDefault<OFX::StringParam>(e.param);
            break;
        case ParamKind::StringChoice:
        case ParamKind::PushButton:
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

} // namespace PAVO
