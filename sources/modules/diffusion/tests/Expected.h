#pragma once
// Expected declarations of the diffusion module (the same layout on every host).

#include "modules/expected/textureModuleRows.h"

#include <vector>

namespace expected {

inline std::vector<Param> diffusionParams(HostKind host) {
    const Where inModule{"group_diffusion_module", "page_diffusion_module"};
    const Where inEnhancement{"diffusion_color_enhance_group", "page_diffusion_module"};

    Param curated;
    curated.name = "diffusion_diffusionCuratedFilters";
    curated.kind = "choice";
    curated.label = "curated filters mix";
    curated.hint = "Curated mix of parameters that emulate real-world diffusion filters.";
    curated.defaultValue = "0";
    curated.animates = false;
    curated.enabled = true;
    curated.secret = false;
    curated.evaluateOnChange = true;
    curated.parent = inModule.parent;
    curated.page = inModule.page;
    curated.options = {">> user-defined", "Black Pro Mist", "Classic Soft", "Glimmer", "HBM",
                       "Low Contrast",    "Radian Soft",    "Satin",        "SFX"};

    std::vector<Param> rows = textureModuleHead(host, {.module = "diffusion",
                                                       .displayName = "diffusion",
                                                       .groupLabel = "DIFFUSION",
                                                       .groupHint = "Diffusion module",
                                                       .pageLabel = "Diffusion"});
    const std::vector<Param> own{
        curated,
        doubleRow(host, inModule, "diffusion_radius_diffParam", "radius",
                  "Adjusts the size of the diffusion phenomenon.", "5.0", 0.01, 20),
        doubleRow(host, inModule, "diffusion_strength_diffParam", "strength", "Adjusts the intensity of the effect.",
                  "1.0", 0, 1),
        doubleRow(host, inModule, "diffusion_halo_vs_flare_diffParam", "halo vs flare",
                  "Selects the type of the desired diffusion.", "0.5", 0, 1),
        groupRow(inModule, "diffusion_color_enhance_group", "diffusion enhancements", "diffusion enhancements"),
        booleanRow(inEnhancement, "diffusion_enhanceEnabled", "diffusion enhancements",
                   "Enables/Disables diffusion enhancements.", false),
        doubleRow(host, inEnhancement, "diffusion_highlightSeparation", "highlight sep. threshold",
                  "Threshold of the amplification of the highlights participation.", "8.0", 0, 8),
        doubleRow(host, inEnhancement, "diffusion_highlightSepBoost", "highlight sep. boost",
                  "Amount of amplification of the highlights participation.", "5.0", 0, 10),
        doubleRow(host, inEnhancement, "diffusion_saturationBoost", "saturation enhancement",
                  "Will improve the saturation conservation in the resulting diffusion.", "1.0", 0.75, 2.0),
        doubleRow(host, inEnhancement, "diffusion_colorTemp", "color temperature",
                  "Will warm or cool the resulting diffusion.", "0", -200, 150),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

} // namespace expected
