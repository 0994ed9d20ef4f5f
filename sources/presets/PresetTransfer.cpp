#include "presets/PresetTransfer.h"

#include "presets/ModulePresets.h"
#include "presets/PresetFile.h"
#include "presets/PresetLibrary.h"
#include "ui/DialogConfig.h"
#include "ui/DialogContent.h"
#include "ui/IDialogs.h"
#include "utils/DialogPaths.h"
#include "utils/PluginLog.h"

#include <stdexcept>

namespace PAVO {

namespace {
constexpr const char* kOk = "OK";

constexpr const char* kNotValidMessage =
    "This file is not a valid preset file.\n\nPlease contact the support if you need assistance.";

/// Tells the user that a preset was refused, and why.
void showNotLoaded(IDialogs& dialogs, const std::string& product, const std::string& message, int icon) {
    dialogs.showInfoMessage(product + " - Preset not loaded", message, icon, kOk);
}

/// A preset the load refuses: why (for the log), and what the user is told.
struct PresetRefusal {
    std::string why;
    std::string message = kNotValidMessage;
    int icon = kDialogIconWarning;
};

/// The version of the product a preset was written by.
struct FileVersion {
    int32_t major, minor;
};

/// One record's checked values: of a module with presets, or (none) the whole look's own.
struct PlannedRecord {
    ModulePresets* module;
    PresetValues values;
};

/// The checked values of a load, and the modules whose presets it loads.
struct LoadPlan {
    std::vector<PlannedRecord> records;
    std::vector<ModulePresets*> modules;
};

std::string versionText(int32_t major, int32_t minor) { return std::to_string(major) + "." + std::to_string(minor); }

/// Reads the whole file at `path` into records bound with every default.
std::unique_ptr<PluginPreset> readPreset(IPresetInstance& instance, const std::string& path) {
    std::unique_ptr<PluginPreset> preset = buildPluginPreset(instance, false);
    std::string text, error;
    if (!readPresetFile(path, text, error) || !preset->readXmlText(text, error)) throw PresetRefusal{error};
    return preset;
}

/// The version that wrote `preset`, when this product and a version it loads.
FileVersion checkOrigin(const PluginPreset& preset, IBaseFactory& f) {
    FileVersion version{};
    try {
        version = {preset.majorVersion(), preset.minorVersion()};
    } catch (const std::exception& e) {
        throw PresetRefusal{std::string("its version members hold no usable number (") + e.what() + ")"};
    }
    const std::string product = f.getProductName();
    const std::string fileVersion = versionText(version.major, version.minor);
    if (preset.pluginName() != product) throw PresetRefusal{"it was written by \"" + preset.pluginName() + "\""};
    if (version.major != f.getVersionMajor())
        throw PresetRefusal{"it was written by version " + fileVersion,
                            "This preset was created with a different version of " + product +
                                ". It cannot be loaded."};
    if (version.minor > f.getVersionMinor())
        throw PresetRefusal{"it was written by the more recent version " + fileVersion,
                            "This preset cannot be loaded.\n\nThe preset was created with " + product + " " +
                                fileVersion + ", a more recent version than the current plugin instance (v. " +
                                versionText(f.getVersionMajor(), f.getVersionMinor()) + ").",
                            kDialogIconError};
    return version;
}

/// Every value of the records `target` names, converted and checked before
/// anything is set.
LoadPlan planValues(IPresetInstance& instance, const std::string& target) {
    const bool wholeLook = target == kGlobalPresetTarget;
    LoadPlan plan;
    try {
        PresetValues globalValues = instance.globalPresetRecord()->valuesToApply(instance.instanceParams());
        if (wholeLook) plan.records.push_back({nullptr, std::move(globalValues)});
        for (ModulePresets* m : instance.modulePresets()) {
            PresetValues values = m->presetValuesToApply();
            if (!wholeLook && m->name() != target) continue;
            plan.records.push_back({m, std::move(values)});
            plan.modules.push_back(m);
        }
    } catch (const PresetValueError& e) {
        throw PresetRefusal{e.what()};
    }
    return plan;
}

/// Sets `values` through the store of `record`.
void setValues(IPresetInstance& instance, const PlannedRecord& record, const PresetValues& values) {
    if (record.module) {
        record.module->applyPresetValues(values);
        return;
    }
    OFXParamStore store(instance.instanceParams());
    for (const auto& [name, value] : values) store.setValue(name, value);
}

/// The values the parameters of `record` hold now.
PresetValues currentValues(IPresetInstance& instance, const PlannedRecord& record) {
    const OFXParamStore instanceStore(instance.instanceParams());
    const OFXParamStore& store = record.module ? record.module->module().store() : instanceStore;
    PresetValues current;
    for (const auto& [name, value] : record.values) current.emplace_back(name, store.getValue(name));
    return current;
}

/// Applies the plan. Should the host refuse a value, the look is put back as it was.
void applyPlan(IPresetInstance& instance, const LoadPlan& plan, const PresetWrapper& wrapper, bool wholeLook,
               OFX::ChangeReason reason) {
    ApplyingPresetScope applying(instance);
    std::vector<PresetValues> previous;
    for (const PlannedRecord& record : plan.records) previous.push_back(currentValues(instance, record));
    try {
        if (wholeLook) guardedSet(instance.presetGlobalParam(), wrapper.choiceValue());
        for (const PlannedRecord& record : plan.records) setValues(instance, record, record.values);
        for (ModulePresets* m : plan.modules) m->markPresetLoaded(wrapper.choiceValue());
        instance.afterPresetLoad(reason);
    } catch (const std::exception& e) {
        for (size_t i = 0; i < plan.records.size(); ++i) {
            try {
                setValues(instance, plan.records[i], previous[i]);
            } catch (const std::exception&) {
                // Put back what can be put back.
            }
        }
        throw PresetRefusal{std::string("setting its values failed (") + e.what() + "); the look was put back",
                            "The host refused a value of this preset (" + std::string(e.what()) +
                                "), so the look was put back as it was.",
                            kDialogIconError};
    }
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
    try {
        const std::unique_ptr<PluginPreset> preset = readPreset(instance, wrapper.path());
        const FileVersion version = checkOrigin(*preset, f);
        const LoadPlan plan = planValues(instance, target);
        if (version.minor < f.getVersionMinor() && reason == OFX::ChangeReason::UserEdited)
            dialogs.showInfoMessageWithURL(
                product + " - Preset Version Mismatch Detected",
                "This preset was created in " + product + " v" + versionText(version.major, version.minor) +
                    ". Your current plugin version is v" + versionText(f.getVersionMajor(), f.getVersionMinor()) +
                    ".\nThe preset has been loaded, but unexpected changes in the look may occur. Please review the "
                    "result carefully to ensure consistency.\n\nWe recommend converting the preset using the Preset "
                    "Converter available here:",
                kPresetConverterPage, "", kDialogIconWarning, kOk, 450);
        applyPlan(instance, plan, wrapper, target == kGlobalPresetTarget, reason);
        return true;
    } catch (const PresetRefusal& refusal) {
        writeLogLine("Preset " + wrapper.path() + " was not loaded: " + refusal.why, kLogWarning, false);
        showNotLoaded(dialogs, product, refusal.message, refusal.icon);
        return false;
    }
}

} // namespace PAVO
