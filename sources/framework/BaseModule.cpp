#include "framework/BaseModule.h"

#include "framework/IBaseFactory.h"
#include "presets/PresetLibrary.h"
#include "utils/UserFolders.h"

#include <stdexcept>

namespace PAVO {

namespace {
constexpr const char* kEditedMark = " (*)";

bool endsWithFirst(const std::string& text, const std::string& piece) {
    const size_t at = text.find(piece);
    return at != std::string::npos && at + piece.size() == text.size();
}

bool containsFolder(const std::string& value, const std::string& folder) {
    return !folder.empty() && value.find(folder) != std::string::npos;
}

/// "[TAG] name": the file name after the last separator, without a final ".xml".
std::string presetDisplay(const std::string& tag, const std::string& value) {
    std::string file = value.substr(value.find_last_of(kPathSeparator) + 1);
    if (endsWithFirst(file, ".xml")) file.resize(file.size() - 4);
    return tag + " " + file;
}
} // namespace

void fillPresetChoice(const OFX::StrChoiceParam& menu, const std::string& drtKey) {
    const IBaseFactory* factory = baseFactory();
    if (const PresetLibrary* library = factory ? factory->getPresetLibrary() : nullptr)
        library->fillPresetChoice(menu, drtKey);
    else
        menu.setOptions({kCustomPreset}, {"-- custom --"});
}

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

void BaseModule::registerParams(const ParamTable& table) {
    for (const ParamDef& def : table.defs) registerParam(def.name, def.kind, def.flags);
}

void BaseModule::init(const std::string& module, bool supportsPresets) {
    name_ = module;
    supportsPresets_ = supportsPresets;
    const std::string switchName = module + "_enabled";
    if (owner_.paramType(switchName) == kOfxParamTypeBoolean) {
        enableParam_ = owner_.fetchParam<OFX::BooleanParam>(switchName);
        registerParam(switchName, ParamKind::Boolean, {true, true, false, true});
    }
    if (supportsPresets) {
        const std::string preset = module + "_preset";
        const std::string last = "last_" + module + "_preset";
        const std::string recall = "recall_" + module + "_preset";
        presetParam_ = owner_.fetchParam<OFX::StrChoiceParam>(preset);
        lastPresetParam_ = owner_.fetchParam<OFX::StringParam>(last);
        recallPresetParam_ = owner_.fetchParam<OFX::StringParam>(recall);
        registerParam(preset, ParamKind::StringChoice, {false, true, false, false});
        registerParam(last, ParamKind::String, {});
        registerParam(recall, ParamKind::String, {});
        fillPresetChoice(*presetParam_, owner_.fetchParam<OFX::StrChoiceParam>("preset_drt_target")->getValue());
        presetRecords_[module];
    }
    store_ = std::make_unique<OFXParamStore>(paramMap_);
    updateEnabledStates();
}

bool BaseModule::onParamChanged(OFX::ChangeReason reason, const std::string& paramName, bool applyingPreset,
                                const OFX::StrChoiceParam* globalPreset) {
    const auto entry = paramMap_.find(paramName);
    const bool handEdit = reason != OFX::ChangeReason::PluginEdited;
    if (supportsPresets_ && !applyingPreset && handEdit && entry != paramMap_.end() && entry->second.flags.inPreset) {
        guardedSet(*presetParam_, kCustomPreset);
        if (recallPresetParam_) {
            const std::string last = lastPresetParam_->getValue();
            if (last != kNoPresetLoaded && !endsWithFirst(last, kEditedMark))
                guardedSet(*lastPresetParam_, last + kEditedMark);
        }
        if (globalPreset) guardedSet(*globalPreset, kCustomPreset);
    }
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
    for (const auto& [name, e] : paramMap_) {
        if (e.param == lastPresetParam_ || e.param == recallPresetParam_) continue;
        if (e.flags.followsEnable) e.param->setEnabled(on);
    }
    if (enableParam_) enableParam_->setEnabled(true);
    updateControls(OFX::ChangeReason::PluginEdited);
}

void BaseModule::markPresetLoaded(const std::string& value) {
    if (!supportsPresets_) return;
    const std::string loaded = value.empty() ? presetParam_->getValue() : value;
    IBaseFactory* factory = baseFactory();
    const std::string bundle = factory ? factory->getBundlePath() : "";
    const std::string user = factory ? factory->getUserFolder() : "";
    const bool inBundle = containsFolder(loaded, bundle);
    const bool inUser = containsFolder(loaded, user);
    const std::string choice = inBundle || inUser ? loaded : kCustomPreset;
    guardedSet(*presetParam_, choice);
    guardedSet(*lastPresetParam_, presetDisplay(inBundle ? "[PAVO]" : inUser ? "[USER]" : "[EXT]", loaded));
    guardedSet(*recallPresetParam_, choice);
    updateEnabledStates();
}

void BaseModule::restoreRecalledPreset() {
    // Re-marking the recalled value would rewrite the display too: a module
    // that never loaded a preset would then show "[EXT] custom", and one edited
    // by hand would lose its mark, though its values have not changed.
    if (recallPresetParam_) guardedSet(*presetParam_, recallPresetParam_->getValue());
}

std::vector<ModulePreset*> BaseModule::rebuildPresetRecords() {
    if (!supportsPresets_) throw std::invalid_argument("Calling a preset on a module not supporting presets");
    std::vector<ModulePreset*> records;
    for (auto& [recordName, record] : presetRecords_) {
        record = std::make_unique<ModulePreset>(recordName);
        record->prepareMembers(paramMap_);
        records.push_back(record.get());
    }
    return records;
}

void BaseModule::capturePresetValues() {
    for (auto& [recordName, record] : presetRecords_)
        if (record) record->captureValues(paramMap_);
}

PresetValues BaseModule::presetValuesToApply() const {
    PresetValues values;
    for (const auto& [recordName, record] : presetRecords_) {
        if (!record) continue;
        PresetValues own = record->valuesToApply(paramMap_);
        values.insert(values.end(), own.begin(), own.end());
    }
    return values;
}

void BaseModule::applyPresetValues(const PresetValues& values) {
    for (const auto& [paramName, value] : values) store_->setValue(paramName, value);
}

void BaseModule::setPresetChoice(const std::string& value) {
    if (supportsPresets_) guardedSet(*presetParam_, value);
}

ModuleGroup BaseModule::describeCommonParams(const ParamToolkit& toolkit, const CommonParamsSpec& spec,
                                             const std::string& parentGroup, const OFX::ParamDescriptor* modulePage,
                                             const ParamPlacement& presetStatus) {
    const std::string& m = spec.module;
    ModuleGroup mg = toolkit.makeModuleGroup(parentGroup, modulePage, m, spec.groupLabel, spec.pageLabel, false);
    const ParamPlacement at{mg.group.name(), &mg.page};
    toolkit.defineBoolean(at, m + "_enabled", "enabled", "Enables/disables module.", spec.switchDefault, false, true);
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
