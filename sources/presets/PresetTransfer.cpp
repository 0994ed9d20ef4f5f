#include "presets/PresetTransfer.h"

#include "presets/ModulePresets.h"
#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "ui/DialogConfig.h"
#include "ui/DialogContent.h"
#include "ui/IDialogs.h"
#include "utils/DialogPaths.h"
#include "utils/PluginLog.h"

#include <functional>
#include <stdexcept>

namespace PAVO {

namespace {
constexpr const char* kOk = "OK";

/// One record's checked values and the store they go through.
struct PlannedRecord {
    std::function<void(const PresetValues&)> apply;
    std::function<ParamValue(const std::string&)> current;
    PresetValues values;
};

constexpr const char* kNotValidMessage =
    "This file is not a valid preset file.\n\nPlease contact the support if you need assistance.";

/// Tells the user that a preset was refused, and why.
void showNotLoaded(IDialogs& dialogs, const std::string& product, const std::string& message, int icon) {
    dialogs.showInfoMessage(product + " - Preset not loaded", message, icon, kOk);
}
} // namespace

void showNotValidPreset(IDialogs& dialogs, const std::string& productName) {
    showNotLoaded(dialogs, productName, kNotValidMessage, kDialogIconWarning);
}

std::unique_ptr<PluginPreset> buildPluginPreset(IPresetInstance& instance, bool withValues) {
    auto preset = std::make_unique<PluginPreset>();
    IBaseFactory& f = instance.presetFactory();
    if (withValues)
        preset->setPluginInfo(f.getProductName(), f.getVersionMajor(), f.getVersionMinor(), f.getVersionPatch(),
                              f.getHostName(), f.getPlatformName(), f.getColorEngineVersion());
    std::unique_ptr<ModulePreset>& global = instance.globalPresetRecord();
    global = std::make_unique<ModulePreset>(kGlobalPresetTarget);
    global->prepareMembers(instance.instanceParams());
    preset->addModulePreset(*global);
    if (withValues) global->captureValues(instance.instanceParams());
    for (ModulePresets* m : instance.modulePresets()) {
        for (ModulePreset* record : m->rebuildPresetRecords()) preset->addModulePreset(*record);
        if (withValues) m->capturePresetValues();
    }
    return preset;
}

std::string defaultExportFileName(const std::string& productName) {
    return productName + "_preset_" + localTimeText("%y%m%d-%H%M%S") + ".xml";
}

void exportPreset(IPresetInstance& instance, IDialogs& dialogs) {
    const std::string product = instance.presetFactory().getProductName();
    const std::string path = dialogs.saveFileDialog("Preset Export Location", defaultExportFileName(product), "xml",
                                                    kDialogIdPresetImportExport, "");
    if (path.empty()) return;
    const std::unique_ptr<PluginPreset> preset = buildPluginPreset(instance, true);
    std::string error;
    if (!writeFileReplacing(path, preset->toXmlText(), error)) {
        writeLogLine("Look preset export to " + path + " failed: " + error, kLogError, false);
        dialogs.showInfoMessage(product + " - Preset Export",
                                "The look preset could not be exported to:\n" + path + "\n\n" + error + ".",
                                kDialogIconError, kOk);
        return;
    }
    writeLogLine("Look preset exported to " + path, kLogInfo, false);
    dialogs.showInfoMessage(product + " - Preset Export", "Look Preset successfully exported to:\n" + path,
                            kDialogIconInfo, kOk);
}

bool loadPreset(IPresetInstance& instance, IDialogs& dialogs, const PresetWrapper& wrapper, const std::string& target,
                OFX::ChangeReason reason) {
    IBaseFactory& f = instance.presetFactory();
    const std::string product = f.getProductName();
    const std::string& path = wrapper.path();
    const auto refusedInLog = [&](const std::string& why) {
        writeLogLine("Preset " + path + " was not loaded: " + why, kLogWarning, false);
    };

    // 1. Read the whole file into records bound with every default.
    const std::unique_ptr<PluginPreset> preset = buildPluginPreset(instance, false);
    std::string text, error;
    if (!readPresetFile(path, text, error) || !preset->readXmlText(text, error)) {
        refusedInLog(error);
        showNotValidPreset(dialogs, product);
        return false;
    }

    // 2. The product and version that wrote it.
    int32_t major = 0, minor = 0;
    try {
        major = preset->majorVersion();
        minor = preset->minorVersion();
    } catch (const std::exception& e) {
        refusedInLog(std::string("its version members hold no usable number (") + e.what() + ")");
        showNotValidPreset(dialogs, product);
        return false;
    }
    const int32_t ourMajor = f.getVersionMajor(), ourMinor = f.getVersionMinor();
    const std::string fileVersion = std::to_string(major) + "." + std::to_string(minor);
    const std::string ourVersion = std::to_string(ourMajor) + "." + std::to_string(ourMinor);
    if (preset->pluginName() != product) {
        refusedInLog("it was written by \"" + preset->pluginName() + "\"");
        showNotValidPreset(dialogs, product);
        return false;
    }
    if (major != ourMajor) {
        refusedInLog("it was written by version " + fileVersion);
        showNotLoaded(dialogs, product,
                      "This preset was created with a different version of " + product + ". It cannot be loaded.",
                      kDialogIconWarning);
        return false;
    }
    if (minor > ourMinor) {
        refusedInLog("it was written by the more recent version " + fileVersion);
        showNotLoaded(dialogs, product,
                      "This preset cannot be loaded.\n\nThe preset was created with " + product + " " + fileVersion +
                          ", a more recent version than the current plugin instance (v. " + ourVersion + ").",
                      kDialogIconError);
        return false;
    }

    // 3. Every value converted and checked before anything is set.
    const bool wholeLook = target == kGlobalPresetTarget;
    std::vector<PlannedRecord> plan;
    std::vector<ModulePresets*> loadedModules;
    OFXParamStore instanceStore(instance.instanceParams());
    try {
        PresetValues globalValues = instance.globalPresetRecord()->valuesToApply(instance.instanceParams());
        if (wholeLook)
            plan.push_back({[&](const PresetValues& v) {
                                for (const auto& [n, x] : v) instanceStore.setValue(n, x);
                            },
                            [&](const std::string& n) { return instanceStore.getValue(n); }, std::move(globalValues)});
        for (ModulePresets* m : instance.modulePresets()) {
            PresetValues values = m->presetValuesToApply();
            if (!wholeLook && m->name() != target) continue;
            plan.push_back({[m](const PresetValues& v) { m->applyPresetValues(v); },
                            [m](const std::string& n) { return m->module().store().getValue(n); }, std::move(values)});
            loadedModules.push_back(m);
        }
    } catch (const PresetValueError& e) {
        refusedInLog(e.what());
        showNotValidPreset(dialogs, product);
        return false;
    }

    if (minor < ourMinor && reason == OFX::ChangeReason::UserEdited)
        dialogs.showInfoMessageWithURL(
            product + " - Preset Version Mismatch Detected",
            "This preset was created in " + product + " v" + fileVersion + ". Your current plugin version is v" +
                ourVersion +
                ".\nThe preset has been loaded, but unexpected changes in the look may occur. Please review the result "
                "carefully to ensure consistency.\n\nWe recommend converting the preset using the Preset Converter "
                "available here:",
            kPresetConverterPage, "", kDialogIconWarning, kOk, 450);

    // 4. Apply. Should the host refuse a value, the look is put back as it was.
    ApplyingPresetScope applying(instance);
    std::vector<std::pair<const PlannedRecord*, PresetValues>> previous;
    for (const PlannedRecord& record : plan) {
        PresetValues before;
        for (const auto& [name, value] : record.values) before.emplace_back(name, record.current(name));
        previous.emplace_back(&record, std::move(before));
    }
    try {
        if (wholeLook) guardedSet(instance.presetGlobalParam(), wrapper.choiceValue());
        for (const PlannedRecord& record : plan) record.apply(record.values);
        for (ModulePresets* m : loadedModules) m->markPresetLoaded(wrapper.choiceValue());
        instance.afterPresetLoad(reason);
    } catch (const std::exception& e) {
        for (const auto& [record, values] : previous) {
            try {
                record->apply(values);
            } catch (const std::exception&) {
                // Put back what can be put back.
            }
        }
        refusedInLog(std::string("setting its values failed (") + e.what() + "); the look was put back");
        showNotLoaded(dialogs, product,
                      "The host refused a value of this preset (" + std::string(e.what()) +
                          "), so the look was put back as it was.",
                      kDialogIconError);
        return false;
    }
    return true;
}

} // namespace PAVO
