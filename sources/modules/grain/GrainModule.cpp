#include "modules/grain/GrainModule.h"

#include <array>

namespace PAVO {

namespace {
constexpr const char* kCuratedColorsChoice = "grain_grainCuratedColorsChoice";
constexpr const char* kTetraHueR = "grain_grainTetraHueR";
constexpr const char* kTetraSatR = "grain_grainTetraSatR";
constexpr const char* kTetraHueG = "grain_grainTetraHueG";
constexpr const char* kTetraSatG = "grain_grainTetraSatG";
constexpr const char* kTetraHueB = "grain_grainTetraHueB";
constexpr const char* kTetraSatB = "grain_grainTetraSatB";
constexpr const char* kTetraHueC = "grain_grainTetraHueC";
constexpr const char* kTetraSatC = "grain_grainTetraSatC";
constexpr const char* kTetraHueM = "grain_grainTetraHueM";
constexpr const char* kTetraSatM = "grain_grainTetraSatM";
constexpr const char* kTetraHueY = "grain_grainTetraHueY";
constexpr const char* kTetraSatY = "grain_grainTetraSatY";

/// The colour map's controls, hue and saturation per corner, in the order in
/// which they are laid out and in which the curated mixes write them.
constexpr std::array<const char*, 12> kTetraControls = {kTetraHueR, kTetraSatR, kTetraHueG, kTetraSatG,
                                                        kTetraHueB, kTetraSatB, kTetraHueC, kTetraSatC,
                                                        kTetraHueM, kTetraSatM, kTetraHueY, kTetraSatY};

/// A curated colour mix: its menu entry and its values for `kTetraControls`.
struct CuratedColors {
    const char* label;
    std::array<double, 12> values;
};

/// Entry 0 holds the parameter defaults; entry 1 ("advanced") is neutral and
/// is written for every index other than 0.
constexpr std::array<CuratedColors, 2> kCuratedColorList = {{
    {"35mm A", {0.578, 0.55, 0.248, 0.808, 0.009, 1.0, 0.119, 0.863, 0.743, 0.44, -0.009, 0.881}},
    {">> advanced", {0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 1.0}},
}};

/// The entry hand edits of the colour map select.
constexpr int kAdvancedColors = 1;

std::vector<std::string> curatedColorLabels() {
    std::vector<std::string> labels;
    for (const CuratedColors& mix : kCuratedColorList) labels.emplace_back(mix.label);
    return labels;
}

using S = GrainSettings;
using Table = ModuleTable<S>;

/// A parameter value divided by 10 in double precision, then rounded to float.
float tenth(double value) { return static_cast<float>(value / 10.0); }
float complement(double value) { return static_cast<float>(1.0 - value); }

constexpr LayoutGroup kLocal{"grain_grainBlend_group", "grain local influence", "Grain blend parameters", false};
constexpr LayoutGroup kColor{"grain_grainColor_group", "grain color", "Grain color parameters", false};
constexpr LayoutGroup kDisparity{"grain_grainDisparity_group", "grain disparity", "Grain disparity parameters", false};
constexpr LayoutGroup kAdvanced{"grain_grainAdvanced_group", "advanced", "Grain advanced parameters", false};
constexpr LayoutGroup kAdvancedColor{"grain_Advanced_Color_group", "grain color options",
                                     "Grain colors advanced parameters", true, &kAdvanced};
constexpr LayoutGroup kGeneration{"grain_Advanced_Generation_group", "grain generation options",
                                  "Grain advanced generation options", true, &kAdvanced};

/// What the module derives: the blurs of the three noise layers (in grain
/// cells per unit of softness) and the frame the grain belongs to.
void deriveLayersAndFrame(GrainSettings& s, const OFXParamStore&, double time) {
    s.layerBlur0 = 0.505f;
    s.layerBlur1 = 0.688f;
    s.layerBlur2 = 0.5f;
    s.frameTime = static_cast<float>(time);
}
} // namespace

const ModuleDescriptor<GrainSettings>& grainModule() {
    // The visualization and generation controls are left out of presets.
    static const ModuleDescriptor<GrainSettings> module{
        .identity = {.name = "grain",
                     .creationFailure = "Could not create GRAIN module",
                     .pageLabel = "Grain",
                     .groupLabel = "GRAIN",
                     .groupHint = "Grain module",
                     .presetLabel = "grain"},
        .table = Table{{
            {
                Table::number(&S::spatialGlobalOffset, "grain_grainSpatialGlobalOffset", "grain softness",
                              "Grain spatial spread.", 0.5, 0.001, 1.0),
                Table::number(&S::decorrelation, "grain_grainCorrelationCoeff", "dye coupler",
                              "Color layers correlation.", 1.0, 0.00001, 1.0)
                    .converted(complement),
                Table::number(&S::temporalBlend, "grain_grainTemporalBlend", "temporal coherence",
                              "Grain temporal coherence.", 0.0, 0.0, 0.5),
                Table::number(&S::size, "grain_grainSize", "grain size", "Grain size.", 1.2, 0.5, 4.0),
                Table::number(&S::blend, "grain_grainBlend", "grain global blend", "Grain global blend.", 0.5, 0.0, 4.0)
                    .converted(tenth),
                Table::number(&S::luma0, "grain_grainLuma0", "-4EV", "Grain blend for exposures -4EV and below.", 0.5,
                              0.0, 1.0)
                    .converted(tenth)
                    .in(kLocal),
                Table::number(&S::luma1, "grain_grainLuma1", "-2EV", "Grain blend for exposure -2EV.", 0.5, 0.0, 1.0)
                    .converted(tenth)
                    .in(kLocal),
                Table::number(&S::luma2, "grain_grainLuma2", "0EV", "Grain blend for exposure 0EV.", 0.5, 0.0, 1.0)
                    .converted(tenth)
                    .in(kLocal),
                Table::number(&S::luma3, "grain_grainLuma3", "+2EV", "Grain blend for exposure +2EV.", 0.5, 0.0, 1.0)
                    .converted(tenth)
                    .in(kLocal),
                Table::number(&S::luma4, "grain_grainLuma4", "+4EV", "Grain blend for exposures +4EV and above.", 0.5,
                              0.0, 1.0)
                    .converted(tenth)
                    .in(kLocal),
                Table::number(&S::luma5, "grain_grainLuma5", "+6EV", "Grain blend for exposures +6EV and above.", 0.5,
                              0.0, 1.0)
                    .converted(tenth)
                    .in(kLocal),
                Table::number(&S::satBlend, "grain_grainSatBlend", "saturation blend",
                              "Removes grain from highly saturated colors.", 0.0, 0.0, 1.0)
                    .in(kLocal),
                Table::number(&S::edgeBlend, "grain_grainEdgeBlend", "edge gradient",
                              "Reduces/increases grain around edges.", 0.4, -1.0, 1.0)
                    .in(kLocal),
                Table::number(&S::edgeBlur, "grain_grainEdgeBlur", "edge gradient blur", "Edge gradient sharpness.",
                              0.1, 0.1, 10.0)
                    .in(kLocal),
            },
            {
                Table::number(&S::globalSat, "grain_grainGlobalSat", "grain saturation",
                              "Grain global color saturation.", 1.0, 0.0, 2.0)
                    .in(kColor),
                Table::choice(nullptr, kCuratedColorsChoice, "grain curated color mix",
                              "Curated parametrization for grain color.", 0, curatedColorLabels())
                    .in(kColor),
                Table::number(&S::curatedBlend, "grain_grainCuratedBlend", "grain curated mix blend",
                              "Curated mix blend.", 1.0, 0.0, 1.0)
                    .in(kColor),
                Table::number(&S::separationStrength, "grain_grainSeparationStrength", "low light grain size",
                              "Grain disparity.", 1.2, 1.0, 1.5)
                    .in(kDisparity),
                Table::number(&S::separationPivot, "grain_grainSeparationPivot", "low light threshold",
                              "Grain separation tone pivot.", 0.055, 0.0, 0.4)
                    .in(kDisparity),
                Table::toggle(&S::visuEnabled, "grain_grainVisuEnabled", "visualize grain",
                              "Enables grain visualization.", false, kViewingAidFlags),
                Table::choice(&S::visualizeOption, "grain_grainVisualizeOptions", "visualize options",
                              "Options for visualizing grain.", 0,
                              {"solid grey", "gradient", "solid color", "edge gradient"}, kViewingAidFlags),
                Table::number(&S::visuSolid, "grain_grainVisuSolid", "solid color", "Solid color for visualization.",
                              0.414, 0.0, 1.0, kViewingAidFlags),
            },
            {
                Table::number(&S::anamorphicCoeff, "grain_grainAnamorphicCoeff", "anamorphic squeeze",
                              "Anamorphic squeeze factor.", 1.0, 1.0, 2.0)
                    .in(kAdvanced),
                Table::number(&S::tetraHueR, kTetraHueR, "hue (red)", "Red hue.", 0.578, -1.0, 1.0).in(kAdvancedColor),
                Table::number(&S::tetraSatR, kTetraSatR, "sat (red)", "Red saturation.", 0.55, 0.0, 1.0)
                    .in(kAdvancedColor),
                Table::number(&S::tetraHueG, kTetraHueG, "hue (green)", "Green hue.", 0.248, -1.0, 1.0)
                    .in(kAdvancedColor),
                Table::number(&S::tetraSatG, kTetraSatG, "sat (green)", "Green saturation.", 0.808, 0.0, 1.0)
                    .in(kAdvancedColor),
                Table::number(&S::tetraHueB, kTetraHueB, "hue (blue)", "Blue hue.", 0.009, -1.0, 1.0)
                    .in(kAdvancedColor),
                Table::number(&S::tetraSatB, kTetraSatB, "sat (blue)", "Blue saturation.", 1.0, 0.0, 1.0)
                    .in(kAdvancedColor),
                Table::number(&S::tetraHueC, kTetraHueC, "hue (cyan)", "Cyan hue.", 0.119, -1.0, 1.0)
                    .in(kAdvancedColor),
                Table::number(&S::tetraSatC, kTetraSatC, "sat (cyan)", "Cyan saturation.", 0.863, 0.0, 1.0)
                    .in(kAdvancedColor),
                Table::number(&S::tetraHueM, kTetraHueM, "hue (magenta)", "Magenta hue.", 0.743, -1.0, 1.0)
                    .in(kAdvancedColor),
                Table::number(&S::tetraSatM, kTetraSatM, "sat (magenta)", "Magenta saturation.", 0.44, 0.0, 1.0)
                    .in(kAdvancedColor),
                Table::number(&S::tetraHueY, kTetraHueY, "hue (yellow)", "Yellow hue.", -0.009, -1.0, 1.0)
                    .in(kAdvancedColor),
                Table::number(&S::tetraSatY, kTetraSatY, "sat (yellow)", "Yellow saturation.", 0.881, 0.0, 1.0)
                    .in(kAdvancedColor),
                Table::integer(&S::timeStep, "grain_grainTimeStep", "grain timestep", "Generate grain every X images.",
                               1, 1, 25, kViewingAidFlags)
                    .in(kGeneration),
                Table::integer(&S::timeOffset, "grain_grainTimeOffset", "grain timestep offset",
                               "Offsets first grain generation trigger.", 0, 0, 24, kViewingAidFlags)
                    .in(kGeneration),
                Table::integer(&S::seed, "grain_grainSeed", "grain seed", "Grain pseudo-random seed.", 0, 0, 32767)
                    .in(kGeneration),
            },
        }},
        .complete = &deriveLayersAndFrame};
    return module;
}

int GrainModule::curatedColorChoice() const { return store().getInt(kCuratedColorsChoice); }

void GrainModule::applyParamRules(OFX::ChangeReason, const std::string& paramName) {
    if (paramName.find("grainCuratedColorsChoice") != std::string::npos)
        applyCuratedColors();
    else if (paramName.find("grainTetra") != std::string::npos && curatedColorChoice() != kAdvancedColors)
        store().setInt(kCuratedColorsChoice, kAdvancedColors);
}

void GrainModule::applyCuratedColors() {
    const CuratedColors& mix = kCuratedColorList[curatedColorChoice() == 0 ? 0 : 1];
    for (size_t i = 0; i < kTetraControls.size(); ++i) store().setDouble(kTetraControls[i], mix.values[i]);
}

} // namespace PAVO
