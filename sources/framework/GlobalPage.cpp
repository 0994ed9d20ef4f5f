#include "framework/GlobalPage.h"

#include "framework/BaseModule.h"
#include "framework/HostExtensions.h"

namespace PAVO {

namespace {
constexpr const char* kGlobalPresetsGroup = "group_globalPresets";
constexpr const char* kChildPresetsGroup = "group_childPresets";

void describeUserFolderButtons(const ParamToolkit& toolkit, const ParamPlacement& at) {
    toolkit.definePushButton(at, "preset_open_user_folder", "Open User Presets Folder", "Open the user preset folder.",
                             false);
    toolkit.definePushButton(at, "preset_refresh_user_presets", "Refresh User Presets",
                             "Updates the user preset list from its folder content.", false);
}
} // namespace

GlobalPageLayout describeGlobalPage(const ParamToolkit& toolkit, const std::map<std::string, std::string>& drtTargets,
                                    const std::string& defaultTarget) {
    OFX::ParamDescriptor page = toolkit.definePage("page_globalPresets", "Settings & Presets");
    OFX::ParamDescriptor group = toolkit.defineGroup(kGlobalPresetsGroup, "LOOK PRESETS");
    group.props().setInt(kOfxParamPropGroupOpen, 0);
    page.appendPageChild(kGlobalPresetsGroup);

    const ParamPlacement at{kGlobalPresetsGroup, &page};
    toolkit.defineStringChoiceFromMap(
        at, "preset_drt_target", "PAVO presets target",
        "PAVO Built-in presets are available in several flavours, depending on the chosen DRT.\n"
        "This allows to get a consistent look-and-feel for each preset across available DRTs.",
        drtTargets, defaultTarget, true, false, true, true);
    toolkit.defineStringChoice(at, "preset_global", "look preset", "look preset", false, true, kCustomPreset);
    toolkit.defineString(at, "last_preset_global", "", ": latest preset loaded", kNoPresetLoaded, false, true, false);
    toolkit.defineString(at, "recall_preset_global", ": recall preset loaded", ": recall preset loaded", kCustomPreset,
                         false, true, false);
    toolkit.definePushButton(at, "global_preset_load_external", "Load External Preset",
                             "Loads the look values from a XML preset file.", true);
    page.appendPageChild(kOfxParamPageSkipRow);
    toolkit.definePushButton(at, "preset_save", "Export Preset", "Save all parameter values to a XML preset file",
                             true);
    page.appendPageChild(kOfxParamPageSkipRow);
    // FilmLight hosts show the folder commands before the per-module group,
    // other hosts after it.
    if (isFilmLightHost()) describeUserFolderButtons(toolkit, at);
    page.appendPageChild(kOfxParamPageSkipColumn);
    OFX::ParamDescriptor children = toolkit.defineGroup(kChildPresetsGroup, "latest preset loaded per module");
    children.props().setInt(kOfxParamPropGroupOpen, 1);
    children.setParent(kGlobalPresetsGroup);
    page.appendPageChild(kChildPresetsGroup);
    if (!isFilmLightHost()) describeUserFolderButtons(toolkit, at);
    return {page, kGlobalPresetsGroup, kChildPresetsGroup};
}

void describeRenderContext(const ParamToolkit& toolkit) {
    constexpr const char* kGroup = "group_hiddenRenderContext";
    OFX::ParamDescriptor group = toolkit.defineGroup(kGroup, "RENDER CONTEXT");
    group.props().setInt(kOfxParamPropGroupOpen, 0);
    group.setSecret(true);
    const ParamPlacement at{kGroup, nullptr};
    for (const char* name : {"render_isHostLutExport", "render_isInternalLutExport", "render_isThumbnail",
                             "render_isUIProcess", "render_isMinimalVRAM"}) {
        OFX::ParamDescriptor flag = toolkit.defineBoolean(at, name, "", "", false, false, true);
        flag.setSecret(true);
    }
}

} // namespace PAVO
