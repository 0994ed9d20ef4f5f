#include "framework/GlobalPage.h"

#include "framework/HostExtensions.h"
#include "framework/ModuleDescriptor.h"

namespace PAVO {

namespace {
constexpr const char* kGlobalPresetsGroup = "group_globalPresets";
constexpr const char* kChildPresetsGroup = "group_childPresets";

/// The DRT target menu: its options are the preset library's targets.
ParamDef drtTargetParam(const std::map<std::string, std::string>& targets, const std::string& defaultTarget) {
    ParamDef def{.name = look_params::kDrtTarget,
                 .kind = ParamKind::StringChoice,
                 .label = "PAVO presets target",
                 .hint = "PAVO Built-in presets are available in several flavours, depending on the chosen DRT.\n"
                         "This allows to get a consistent look-and-feel for each preset across available DRTs.",
                 .defaultValue = defaultTarget};
    def.stringOptions = targets;
    def.presentation = {.animates = false, .secret = true};
    return def;
}

const ParamDef kLoadExternal = pushButton(look_params::kLoadExternal, "Load External Preset",
                                          "Loads the look values from a XML preset file.", true);
const ParamDef kExport =
    pushButton(look_params::kExport, "Export Preset", "Save all parameter values to a XML preset file", true);
const ParamDef kUserFolderButtons[] = {
    pushButton("preset_open_user_folder", "Open User Presets Folder", "Open the user preset folder.", false),
    pushButton("preset_refresh_user_presets", "Refresh User Presets",
               "Updates the user preset list from its folder content.", false),
};
const ParamDef kShowUserLog =
    pushButton("show_user_log", "Show User Log", "Opens the directory of the User Log files.", false);

/// A hidden switch of the render context.
ParamDef renderFlag(const char* name) {
    ParamDef def{.name = name, .kind = ParamKind::Boolean, .defaultValue = false};
    def.presentation.secret = true;
    return def;
}
} // namespace

std::vector<ParamDef> lookPresetParams() {
    ParamDef menu{.name = look_params::kPresetMenu,
                  .kind = ParamKind::StringChoice,
                  .label = "look preset",
                  .hint = "look preset",
                  .defaultValue = std::string(kCustomPreset)};
    menu.flags = {.resetByModule = true, .changeHandled = true};
    std::vector<ParamDef> params{menu};
    for (ParamDef& status : presetStatusParams(look_params::kLastPreset, look_params::kRecallPreset, "")) {
        status.flags = {.changeHandled = true};
        params.push_back(std::move(status));
    }
    return params;
}

GlobalPageLayout describeGlobalPage(const ParamToolkit& toolkit, const std::map<std::string, std::string>& drtTargets,
                                    const std::string& defaultTarget) {
    OFX::ParamDescriptor page = toolkit.definePage("page_globalPresets", "Settings & Presets");
    OFX::ParamDescriptor group = toolkit.defineGroup(kGlobalPresetsGroup, "LOOK PRESETS");
    group.props().setInt(kOfxParamPropGroupOpen, 0);
    page.appendPageChild(kGlobalPresetsGroup);

    const ParamPlacement at{kGlobalPresetsGroup, &page};
    toolkit.define(at, drtTargetParam(drtTargets, defaultTarget));
    for (const ParamDef& def : lookPresetParams()) toolkit.define(at, def);
    toolkit.define(at, kLoadExternal);
    page.appendPageChild(kOfxParamPageSkipRow);
    toolkit.define(at, kExport);
    page.appendPageChild(kOfxParamPageSkipRow);
    // FilmLight hosts show the folder commands before the per-module group,
    // other hosts after it.
    if (isFilmLightHost())
        for (const ParamDef& def : kUserFolderButtons) toolkit.define(at, def);
    page.appendPageChild(kOfxParamPageSkipColumn);
    OFX::ParamDescriptor children = toolkit.defineGroup(kChildPresetsGroup, "latest preset loaded per module");
    children.props().setInt(kOfxParamPropGroupOpen, 1);
    children.setParent(kGlobalPresetsGroup);
    page.appendPageChild(kChildPresetsGroup);
    if (!isFilmLightHost())
        for (const ParamDef& def : kUserFolderButtons) toolkit.define(at, def);
    return {page, kGlobalPresetsGroup, kChildPresetsGroup};
}

void describeGlobalPageEnd(const ParamToolkit& toolkit, const GlobalPageLayout& layout) {
    layout.page.appendPageChild(kOfxParamPageSkipColumn);
    toolkit.define({"", &layout.page}, kShowUserLog);
}

void describeRenderContext(const ParamToolkit& toolkit) {
    constexpr const char* kGroup = "group_hiddenRenderContext";
    OFX::ParamDescriptor group = toolkit.defineGroup(kGroup, "RENDER CONTEXT");
    group.props().setInt(kOfxParamPropGroupOpen, 0);
    group.setSecret(true);
    for (const char* name : {"render_isHostLutExport", "render_isInternalLutExport", "render_isThumbnail",
                             "render_isUIProcess", "render_isMinimalVRAM"})
        toolkit.define({kGroup, nullptr}, renderFlag(name));
}

} // namespace PAVO
