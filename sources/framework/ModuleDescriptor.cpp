#include "framework/ModuleDescriptor.h"

namespace PAVO {

ParamDef pushButton(std::string name, std::string label, std::string hint, bool mainThread) {
    ParamDef def{
        .name = std::move(name), .kind = ParamKind::PushButton, .label = std::move(label), .hint = std::move(hint)};
    def.presentation.mainThread = mainThread;
    return def;
}

std::vector<ParamDef> presetStatusParams(const std::string& last, const std::string& recall, const std::string& label) {
    ParamDef lastLoaded{.name = last, .kind = ParamKind::String};
    lastLoaded.label = label;
    lastLoaded.hint = label + ": latest preset loaded";
    lastLoaded.defaultValue = std::string(kNoPresetLoaded);
    lastLoaded.presentation = {.animates = false, .secret = label.empty(), .enabled = false};

    ParamDef recalled{.name = recall, .kind = ParamKind::String};
    recalled.label = label + ": recall preset loaded";
    recalled.hint = recalled.label;
    recalled.defaultValue = std::string(kCustomPreset);
    recalled.presentation = {.animates = false, .secret = true, .enabled = false};
    return {lastLoaded, recalled};
}

std::vector<CommonParam> commonParams(const ModuleIdentity& module) {
    if (module.kind != ModuleKind::Texture) return {};
    const ModuleParamNames names = module.names();

    ParamDef enabled{.name = names.enabled(), .kind = ParamKind::Boolean};
    enabled.label = "enabled";
    enabled.hint = "Enables/disables module.";
    enabled.defaultValue = false;
    enabled.flags = {.inPreset = true, .followsEnable = true, .resetByModule = false, .changeHandled = true};

    std::vector<CommonParam> params{
        {enabled, CommonPlace::Module},
        {pushButton(names.reset(), "\xF0\x9F\x94\x84 Reset", "Resets the module values back to default.", false),
         CommonPlace::Module},
    };
    if (!module.hasPresets) return params;

    ParamDef menu{.name = names.presetMenu(), .kind = ParamKind::StringChoice};
    menu.label = "preset";
    menu.hint = "Loads preset for the module.";
    menu.defaultValue = std::string(kCustomPreset);
    menu.flags = {.followsEnable = true};
    params.push_back({menu, CommonPlace::Module});
    for (ParamDef& status : presetStatusParams(names.lastPreset(), names.recallPreset(), module.presetLabel))
        params.push_back({std::move(status), CommonPlace::PresetStatus});
    params.push_back({pushButton(names.loadExternal(), "Load External Preset",
                                 "Loads the look values from a XML preset file.", true),
                      CommonPlace::Module});
    return params;
}

ModuleGroup describeTextureModule(const ParamToolkit& toolkit, const ModuleDescribeContext& context,
                                  const ModuleIdentity& module) {
    ModuleGroup mg = toolkit.makeModuleGroup("", nullptr, module.name, module.groupLabel, module.pageLabel, false);
    const ParamPlacement inModule{mg.group.name(), &mg.page};
    const ParamPlacement presetStatus{context.childPresetsGroup, context.globalPage};
    for (const CommonParam& common : commonParams(module))
        toolkit.define(common.place == CommonPlace::Module ? inModule : presetStatus, common.def);
    mg.group.setHint(ParamToolkit::filterText(module.groupHint));
    return mg;
}

} // namespace PAVO
