#pragma once
// Expected declarations of the grain module (the same layout on every host).
// The layout, not the order of the parameter list, fixes the declaration order.

#include "modules/expected/textureModuleRows.h"

#include <string>
#include <vector>

namespace expected {

inline std::vector<Param> grainParams(HostKind host) {
    const std::string page = "page_grain_module";
    const Where inModule{"group_grain_module", page};
    const Where inBlend{"grain_grainBlend_group", page};
    const Where inColor{"grain_grainColor_group", page};
    const Where inDisparity{"grain_grainDisparity_group", page};
    const Where inAdvanced{"grain_grainAdvanced_group", page};
    const Where inColorOptions{"grain_Advanced_Color_group", page};
    const Where inGeneration{"grain_Advanced_Generation_group", page};

    Param curated;
    curated.name = "grain_grainCuratedColorsChoice";
    curated.kind = "choice";
    curated.label = "grain curated color mix";
    curated.hint = "Curated parametrization for grain color.";
    curated.defaultValue = "0";
    curated.animates = false;
    curated.enabled = true;
    curated.secret = false;
    curated.evaluateOnChange = true;
    curated.parent = inColor.parent;
    curated.page = inColor.page;
    curated.options = {"35mm A", ">> advanced"};

    Param visualize;
    visualize.name = "grain_grainVisualizeOptions";
    visualize.kind = "choice";
    visualize.label = "visualize options";
    visualize.hint = "Options for visualizing grain.";
    visualize.defaultValue = "0";
    visualize.animates = false;
    visualize.enabled = true;
    visualize.secret = false;
    visualize.evaluateOnChange = true;
    visualize.parent = inModule.parent;
    visualize.page = inModule.page;
    visualize.options = {"solid grey", "gradient", "solid color", "edge gradient"};

    std::vector<Param> rows = textureModuleHead(host, {.module = "grain",
                                                       .displayName = "grain",
                                                       .groupLabel = "GRAIN",
                                                       .groupHint = "Grain module",
                                                       .pageLabel = "Grain"});
    const std::vector<Param> own{
        doubleRow(host, inModule, "grain_grainSpatialGlobalOffset", "grain softness", "Grain spatial spread.", "0.5",
                  0.001, 1),
        doubleRow(host, inModule, "grain_grainCorrelationCoeff", "dye coupler", "Color layers correlation.", "1.0",
                  0.00001, 1),
        doubleRow(host, inModule, "grain_grainTemporalBlend", "temporal coherence", "Grain temporal coherence.", "0", 0,
                  0.5),
        doubleRow(host, inModule, "grain_grainSize", "grain size", "Grain size.", "1.2", 0.5, 4),
        doubleRow(host, inModule, "grain_grainBlend", "grain global blend", "Grain global blend.", "0.5", 0, 4),

        groupRow(inModule, "grain_grainBlend_group", "grain local influence", "Grain blend parameters"),
        doubleRow(host, inBlend, "grain_grainLuma0", "-4EV", "Grain blend for exposures -4EV and below.", "0.5", 0, 1),
        doubleRow(host, inBlend, "grain_grainLuma1", "-2EV", "Grain blend for exposure -2EV.", "0.5", 0, 1),
        doubleRow(host, inBlend, "grain_grainLuma2", "0EV", "Grain blend for exposure 0EV.", "0.5", 0, 1),
        doubleRow(host, inBlend, "grain_grainLuma3", "+2EV", "Grain blend for exposure +2EV.", "0.5", 0, 1),
        doubleRow(host, inBlend, "grain_grainLuma4", "+4EV", "Grain blend for exposures +4EV and above.", "0.5", 0, 1),
        doubleRow(host, inBlend, "grain_grainLuma5", "+6EV", "Grain blend for exposures +6EV and above.", "0.5", 0, 1),
        doubleRow(host, inBlend, "grain_grainSatBlend", "saturation blend",
                  "Removes grain from highly saturated colors.", "0", 0, 1),
        doubleRow(host, inBlend, "grain_grainEdgeBlend", "edge gradient", "Reduces/increases grain around edges.",
                  "0.4", -1, 1),
        doubleRow(host, inBlend, "grain_grainEdgeBlur", "edge gradient blur", "Edge gradient sharpness.", "0.1", 0.1,
                  10),

        groupRow(inModule, "grain_grainColor_group", "grain color", "Grain color parameters"),
        doubleRow(host, inColor, "grain_grainGlobalSat", "grain saturation", "Grain global color saturation.", "1.0", 0,
                  2),
        curated,
        doubleRow(host, inColor, "grain_grainCuratedBlend", "grain curated mix blend", "Curated mix blend.", "1.0", 0,
                  1),

        groupRow(inModule, "grain_grainDisparity_group", "grain disparity", "Grain disparity parameters"),
        doubleRow(host, inDisparity, "grain_grainSeparationStrength", "low light grain size", "Grain disparity.", "1.2",
                  1, 1.5),
        doubleRow(host, inDisparity, "grain_grainSeparationPivot", "low light threshold",
                  "Grain separation tone pivot.", "0.055", 0, 0.4),

        booleanRow(inModule, "grain_grainVisuEnabled", "visualize grain", "Enables grain visualization.", false),
        visualize,
        doubleRow(host, inModule, "grain_grainVisuSolid", "solid color", "Solid color for visualization.", "0.414", 0,
                  1),

        groupRow(inModule, "grain_grainAdvanced_group", "advanced", "Grain advanced parameters"),
        doubleRow(host, inAdvanced, "grain_grainAnamorphicCoeff", "anamorphic squeeze", "Anamorphic squeeze factor.",
                  "1.0", 1, 2),
        groupRow(inAdvanced, "grain_Advanced_Color_group", "grain color options", "Grain colors advanced parameters"),
        doubleRow(host, inColorOptions, "grain_grainTetraHueR", "hue (red)", "Red hue.", "0.578", -1, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraSatR", "sat (red)", "Red saturation.", "0.55", 0, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraHueG", "hue (green)", "Green hue.", "0.248", -1, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraSatG", "sat (green)", "Green saturation.", "0.808", 0, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraHueB", "hue (blue)", "Blue hue.", "0.009", -1, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraSatB", "sat (blue)", "Blue saturation.", "1.0", 0, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraHueC", "hue (cyan)", "Cyan hue.", "0.119", -1, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraSatC", "sat (cyan)", "Cyan saturation.", "0.863", 0, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraHueM", "hue (magenta)", "Magenta hue.", "0.743", -1, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraSatM", "sat (magenta)", "Magenta saturation.", "0.44", 0, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraHueY", "hue (yellow)", "Yellow hue.", "-0.009", -1, 1),
        doubleRow(host, inColorOptions, "grain_grainTetraSatY", "sat (yellow)", "Yellow saturation.", "0.881", 0, 1),
        groupRow(inAdvanced, "grain_Advanced_Generation_group", "grain generation options",
                 "Grain advanced generation options"),
        integerRow(host, inGeneration, "grain_grainTimeStep", "grain timestep", "Generate grain every X images.", "1",
                   1, 25),
        integerRow(host, inGeneration, "grain_grainTimeOffset", "grain timestep offset",
                   "Offsets first grain generation trigger.", "0", 0, 24),
        integerRow(host, inGeneration, "grain_grainSeed", "grain seed", "Grain pseudo-random seed.", "0", 0, 32767),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

} // namespace expected
