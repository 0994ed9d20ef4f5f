#pragma once
// Expected declarations of the conform settings: the "CONFORM SETTINGS" group
// on the global page with its resolution, region of interest and region
// transform groups. The layout is the same on every host. The "auto"
// resolution and "textures in previews" are ours, appended.

#include "modules/expected/textureModuleRows.h"

#include <string>
#include <vector>

namespace expected {

inline std::vector<Param> globalSettingsParams(HostKind host) {
    const std::string page = "page_globalPresets";
    const Where inModule{"group_globalSettings_module", page};
    const Where inResolution{"gsResolutionParamsGPD", page};
    const Where inRoi{"gsRoiParamsGPD", page};
    const Where inTransform{"gsRoiTransformGPD", page};

    const auto choiceRow = [](const Where& at, const std::string& name, const std::string& label,
                              const std::string& hint, const std::string& defaultIndex,
                              const std::vector<std::string>& options) {
        Param p;
        p.name = name;
        p.kind = "choice";
        p.label = label;
        p.hint = hint;
        p.defaultValue = defaultIndex;
        p.animates = false;
        p.enabled = true;
        p.secret = false;
        p.evaluateOnChange = true;
        p.parent = at.parent;
        p.page = at.page;
        p.options = options;
        return p;
    };

    return {
        groupRow({"", page}, "group_globalSettings_module", "CONFORM SETTINGS", ""),
        groupRow(inModule, "gsResolutionParamsGPD", "resolution factor", ""),
        choiceRow(inResolution, "globalSettings_resolution", "resolution",
                  "Set project resolution to apply resolution adaptation on textural effects.", "1",
                  {"720p", "HD / 2K", "UHD / 4K", "Ultra High Res (8K)", "custom", "auto (from frame height)"}),
        doubleRow(host, inResolution, "globalSettings_resolutionCustom", "custom resolution", "", "1.0", 0.6, 8.0),
        groupRow(inModule, "gsRoiParamsGPD", "region of interest", ""),
        booleanRow(inRoi, "globalSettings_roiEnabled", "enables region of interest", "Show region of interest.", false),
        choiceRow(inRoi, "globalSettings_roi", "output ratio", "Set region of interest by ratio.", "0",
                  {"none", "1.33", "1.66", "1.78", "1.85", "2.00", "2.35", "2.39", "2.40", "custom"}),
        doubleRow(host, inRoi, "globalSettings_roiCustom", "custom ratio", "", "1.0", 0.01, 5.0),
        booleanRow(inRoi, "globalSettings_roiShow", "show image borders", "Show image borders.", false),
        groupRow(inRoi, "gsRoiTransformGPD", "region transform", ""),
        doubleRow(host, inTransform, "globalSettings_roiZoom", "zoom", "", "1.0", 1.0, 4.0),
        doubleRow(host, inTransform, "globalSettings_roiOffsetWidth", "offset width", "", "0.0", -0.5, 0.5),
        doubleRow(host, inTransform, "globalSettings_roiOffsetHeight", "offset height", "", "0.0", -0.5, 0.5),
        // Added after the product's parameters, shown in the resolution group.
        booleanRow(inResolution, "globalSettings_previewTextures", "textures in previews",
                   "Runs the texture modules in reduced-scale previews and thumbnails too, with every size scaled to "
                   "the preview, so that a proxy shows the look. Off: previews show the colour transforms only.",
                   false),
    };
}

} // namespace expected
