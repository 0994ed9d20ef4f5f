#include "presets/PresetCommands.h"

#include "presets/ModulePresets.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetTransfer.h"
#include "ui/IDialogs.h"
#include "utils/DialogPaths.h"
#include "utils/PluginLog.h"
#include "utils/UserFolders.h"

namespace PAVO {

namespace {
/// A preset menu or load button: the whole look, or one module with presets.
struct LoadRequest {
    bool wholeLook = false;
    ModulePresets* module = nullptr;
    bool external = false;

    bool valid() const { return wholeLook || module; }
};

/// The load a parameter name asks for. Only the preset menus and the load
/// buttons are load commands; the status strings that also carry "preset" in
/// their names are not.
LoadRequest loadRequestFor(const IPresetInstance& instance, const std::string& name) {
    LoadRequest request;
    if (name == look_params::kPresetMenu || name == look_params::kLoadExternal) {
        request.wholeLook = true;
        request.external = name == look_params::kLoadExternal;
        return request;
    }
    const ModuleParamNames names{std::string(modulePrefix(name))};
    if (name != names.presetMenu() && name != names.loadExternal()) return request;
    for (ModulePresets* module : instance.modulePresets())
        if (module->name() == names.module) request.module = module;
    request.external = name == names.loadExternal();
    return request;
}

/// Records a load's outcome in the menus and their companions.
void recordOutcome(IPresetInstance& instance, const LoadRequest& request, const PresetWrapper* wrapper, bool loaded) {
    ApplyingPresetScope applying(instance);
    if (request.module) {
        if (loaded)
            request.module->markPresetLoaded(wrapper->path());
        else
            request.module->restoreRecalledPreset();
        return;
    }
    if (!loaded) {
        instance.presetGlobalParam().setValue(instance.recallPresetGlobalParam().getValue());
        return;
    }
    instance.lastPresetGlobalParam().setValue(wrapper->choiceValue());
    for (ModulePresets* m : instance.modulePresets()) m->markPresetLoaded(wrapper->path());
    instance.recallPresetGlobalParam().setValue(wrapper->path());
}
} // namespace

void refillPresetMenus(IPresetInstance& instance, bool chooseCustom) {
    const PresetLibrary* library = instance.presetFactory().getPresetLibrary();
    if (!library) return;
    const std::string drt = instance.presetDrtTargetParam().getValue();
    library->fillPresetChoice(instance.presetGlobalParam(), drt);
    if (chooseCustom) instance.presetGlobalParam().setValue(kCustomPreset);
    for (ModulePresets* m : instance.modulePresets()) {
        library->fillPresetChoice(m->presetChoiceParam(), drt);
        if (chooseCustom) m->setPresetChoice(kCustomPreset);
    }
}

bool handlePresetCommand(IPresetInstance& instance, IDialogs& dialogs, OFX::ChangeReason reason,
                         const std::string& name) {
    if (reason == OFX::ChangeReason::PluginEdited || name.find("preset") == std::string::npos) return true;
    IBaseFactory& factory = instance.presetFactory();
    PresetLibrary* library = factory.getPresetLibrary();
    if (!library) return true;

    if (name == look_params::kExport) {
        exportPreset(instance, dialogs);
    } else if (name == look_params::kDrtTarget) {
        refillPresetMenus(instance, true);
    } else if (name == "preset_open_user_folder") {
        openUserSubfolder(factory.getUserFolder(), "presets");
    } else if (name == "preset_refresh_user_presets") {
        library->refreshPresets(false);
        refillPresetMenus(instance, false);
    } else if (const LoadRequest request = loadRequestFor(instance, name); request.valid()) {
        const std::string value = request.external
                                      ? dialogs.openFileDialog(factory.getProductName() + " - Load Preset File", "xml",
                                                               kDialogIdPresetImportExport, "")
                                  : request.module ? request.module->presetChoiceParam().getValue()
                                                   : instance.presetGlobalParam().getValue();
        if (value.empty() || value == kCustomPreset) return false;
        const PresetWrapper* wrapper = nullptr;
        try {
            wrapper = &library->wrapperForPath(value);
        } catch (const std::exception& e) {
            writeLogLine("Preset " + value + " was not loaded: " + e.what(), kLogWarning, false);
            showNotValidPreset(dialogs, factory.getProductName());
            recordOutcome(instance, request, nullptr, false);
            return true;
        }
        const std::string target = request.module ? request.module->name() : kGlobalPresetTarget;
        const bool loaded = loadPreset(instance, dialogs, *wrapper, target, reason);
        recordOutcome(instance, request, wrapper, loaded);
    }
    return true;
}

} // namespace PAVO
