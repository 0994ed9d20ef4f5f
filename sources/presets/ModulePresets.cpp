#include "presets/ModulePresets.h"

#include "framework/IBaseFactory.h"
#include "presets/PresetLibrary.h"
#include "utils/UserFolders.h"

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

ModulePresets::ModulePresets(BaseModule& module, OFX::ImageEffect& owner, const std::string& drtKey)
    : module_(module),
      presetParam_(owner.fetchParam<OFX::StrChoiceParam>(ModuleParamNames{module.name()}.presetMenu())),
      lastPresetParam_(owner.fetchParam<OFX::StringParam>(ModuleParamNames{module.name()}.lastPreset())),
      recallPresetParam_(owner.fetchParam<OFX::StringParam>(ModuleParamNames{module.name()}.recallPreset())) {
    fillPresetChoice(*presetParam_, drtKey);
}

void ModulePresets::onParamChanged(OFX::ChangeReason reason, const std::string& paramName, bool applyingPreset,
                                   const OFX::StrChoiceParam& globalPreset) {
    if (applyingPreset || reason == OFX::ChangeReason::PluginEdited) return;
    const auto entry = module_.paramMap().find(paramName);
    if (entry == module_.paramMap().end() || !entry->second.flags.inPreset) return;
    guardedSet(*presetParam_, kCustomPreset);
    const std::string last = lastPresetParam_->getValue();
    if (last != kNoPresetLoaded && !endsWithFirst(last, kEditedMark)) guardedSet(*lastPresetParam_, last + kEditedMark);
    guardedSet(globalPreset, kCustomPreset);
}

void ModulePresets::markPresetLoaded(const std::string& value) {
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
    module_.updateEnabledStates();
}

void ModulePresets::restoreRecalledPreset() {
    // Re-marking the recalled value would rewrite the display too: a module
    // that never loaded a preset would then show "[EXT] custom", and one edited
    // by hand would lose its mark, though its values have not changed.
    guardedSet(*presetParam_, recallPresetParam_->getValue());
}

void ModulePresets::setPresetChoice(const std::string& value) { guardedSet(*presetParam_, value); }

std::vector<ModulePreset*> ModulePresets::rebuildPresetRecords() {
    record_ = std::make_unique<ModulePreset>(name());
    record_->prepareMembers(module_.paramMap());
    return {record_.get()};
}

void ModulePresets::capturePresetValues() {
    if (record_) record_->captureValues(module_.paramMap());
}

PresetValues ModulePresets::presetValuesToApply() const {
    return record_ ? record_->valuesToApply(module_.paramMap()) : PresetValues{};
}

void ModulePresets::applyPresetValues(const PresetValues& values) {
    for (const auto& [paramName, value] : values) module_.store().setValue(paramName, value);
}

} // namespace PAVO
