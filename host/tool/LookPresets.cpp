#include "LookPresets.h"

#include "ParamText.h"
#include "PluginLogFile.h"

#include <framework/ModuleParamNames.h>

#include <ofxhost/HostError.h>
#include <ofxhost/Status.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string_view>

namespace render {

using ofxhost::HostError;
using ofxhost::MessageKind;
using Strings = std::vector<std::string>;

namespace {

const char* kindName(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return "warning";
    case MessageKind::Error:
        return "error";
    case MessageKind::Question:
        return "question";
    case MessageKind::Message:
        break;
    }
    return "message";
}

/// Every line of `text` that is not empty indented by two spaces.
std::string indented(const std::string& text) {
    std::string result;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) result += (line.empty() ? "" : "  ") + line + "\n";
    return result;
}

/// The plug-in resolves and shows the path it is given: it gets one that does
/// not depend on the folder the tool was started in.
std::string absolutePath(const std::string& file) {
    return std::filesystem::absolute(file).lexically_normal().string();
}

std::string joined(const Strings& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

/// Presses `button` with the next picker of its kind answered with `file`.
/// True when the plug-in showed neither a warning nor an error meanwhile.
bool pressWithFile(ofxhost::Instance& instance, BatchDialogs& dialogs, const std::string& button, bool forSaving,
                   const std::string& file, double time) {
    const int problemsBefore = dialogs.problemCount();
    dialogs.expectPicker(forSaving, file);
    const OfxStatus status = instance.pressButton(button, time);
    if (status != kOfxStatOK && status != kOfxStatReplyDefault)
        throw HostError("pressing " + button + " failed: " + ofxhost::statusName(status));
    if (!dialogs.pickerAsked()) throw HostError("the plug-in did not ask for a file when " + button + " was pressed");
    return dialogs.problemCount() == problemsBefore;
}

/// The label of the look `menu` offers under the name `name` (a file's stem, "[PAVO] Gentle 35mm" for
/// "Gentle 35mm"), when there is one.
std::optional<std::string> shippedLook(const ofxhost::Instance& instance, const std::string& menu,
                                       const std::string& name) {
    const ofxhost::Param* param = instance.params().find(menu);
    if (param == nullptr) return std::nullopt;
    const std::string stem = std::filesystem::path(name).stem().string();
    for (const std::string& label : stringsOf(*param, kOfxParamPropChoiceOption))
        if (label == name || label.ends_with("] " + stem)) return label;
    return std::nullopt;
}

} // namespace

void BatchDialogs::expectPicker(bool forSaving, std::string path) {
    std::lock_guard lock(mutex_);
    expected_ = Expected{forSaving, std::move(path)};
}

bool BatchDialogs::pickerAsked() const {
    std::lock_guard lock(mutex_);
    return expected_ && expected_->asked;
}

int BatchDialogs::problemCount() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

int BatchDialogs::errorCount() const {
    std::lock_guard lock(mutex_);
    return errors_;
}

std::string BatchDialogs::chooseFile(const ofxhost::FileRequest& request) {
    std::lock_guard lock(mutex_);
    if (!expected_ || expected_->asked || expected_->forSaving != request.forSaving) return "";
    expected_->asked = true;
    return expected_->path;
}

bool BatchDialogs::showMessage(MessageKind kind, const std::string& title, const std::string& text) {
    std::lock_guard lock(mutex_);
    if (kind == MessageKind::Warning || kind == MessageKind::Error) ++problems_;
    if (kind == MessageKind::Error) ++errors_;
    if (quiet_ && kind == MessageKind::Message) return false;
    err_ << "plug-in " << kindName(kind) << ": " << title << '\n' << indented(text);
    if (kind == MessageKind::Question) err_ << "  (answered no)\n";
    return false;
}

std::vector<std::string> presetModules(const ofxhost::Instance& instance) {
    Strings modules;
    for (const auto& param : instance.params().params()) {
        const std::string& name = param->name();
        const PAVO::ModuleParamNames names{std::string(PAVO::modulePrefix(name))};
        if (param->kind() == ofxhost::ParamKind::PushButton && name == names.loadExternal() &&
            name != PAVO::look_params::kLoadExternal)
            modules.push_back(names.module);
    }
    return modules;
}

void requirePresetModules(const ofxhost::Instance& instance, const std::vector<LookStep>& looks) {
    const Strings modules = presetModules(instance);
    for (const LookStep& step : looks) {
        const auto* preset = std::get_if<PresetLoad>(&step);
        if (preset && !preset->module.empty() &&
            std::find(modules.begin(), modules.end(), preset->module) == modules.end())
            throw UsageError("--preset " + preset->module + "=...: there is no module " + preset->module +
                             " with presets; the modules with presets are " + joined(modules));
    }
}

void loadPreset(ofxhost::Instance& instance, BatchDialogs& dialogs, const PresetLoad& preset, double time) {
    const std::string menu =
        preset.module.empty() ? PAVO::look_params::kPresetMenu : PAVO::ModuleParamNames{preset.module}.presetMenu();
    const std::string file = absolutePath(preset.file);
    if (!std::filesystem::exists(file)) {
        std::string message = "the preset file " + file + " does not exist";
        if (const std::optional<std::string> look = shippedLook(instance, menu, preset.file))
            message += "; the shipped look of that name is applied with --set \"" + menu + "=" + *look + "\"";
        throw HostError(message);
    }
    const std::string button =
        preset.module.empty() ? PAVO::look_params::kLoadExternal : PAVO::ModuleParamNames{preset.module}.loadExternal();
    if (!pressWithFile(instance, dialogs, button, false, file, time))
        throw HostError("the preset " + file + " was refused or loaded only with a warning" +
                        pluginLogReason("Preset " + file + " was not loaded: ") + "; nothing was rendered or exported");
}

void exportPreset(ofxhost::Instance& instance, BatchDialogs& dialogs, const std::string& file, double time) {
    const std::string path = absolutePath(file);
    if (!pressWithFile(instance, dialogs, PAVO::look_params::kExport, true, path, time))
        throw HostError("the look could not be exported to " + path + " (see the plug-in's message above)");
}

void writePresetMenus(std::ostream& out, const ofxhost::Instance& instance) {
    // A host without string choices holds the target as a plain choice: only its label is known.
    const ofxhost::Param& target = instance.parameter(PAVO::look_params::kDrtTarget);
    const Strings labels = stringsOf(target, kOfxParamPropChoiceOption);
    out << "Look presets for the DRT target ";
    if (target.kind() == ofxhost::ParamKind::Choice) {
        const auto index = static_cast<std::size_t>(instance.paramAs<int>(target.name()));
        out << (index < labels.size() ? labels[index] : "") << '\n';
    } else {
        const std::string key = instance.paramAs<std::string>(target.name());
        const Strings keys = stringsOf(target, kOfxParamPropChoiceEnum);
        const auto index = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin());
        out << key;
        if (index < labels.size()) out << " (" << labels[index] << ")";
        out << '\n';
    }

    Strings menus = {PAVO::look_params::kPresetMenu};
    for (const std::string& module : presetModules(instance))
        menus.push_back(PAVO::ModuleParamNames{module}.presetMenu());
    for (const std::string& menu : menus) {
        out << '\n' << menu << '\n';
        for (const std::string& label : stringsOf(instance.parameter(menu), kOfxParamPropChoiceOption))
            out << "  " << label << '\n';
    }
}

} // namespace render
