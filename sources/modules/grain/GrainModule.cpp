#include "modules/grain/GrainModule.h"

#include "framework/ModuleSupport.h"

#include <array>

namespace PAVO {

namespace {
constexpr const char* kModule = "grain";

constexpr const char* kEnabled = "grain_enabled";
constexpr const char* kSpatialGlobalOffset = "grain_grainSpatialGlobalOffset";
constexpr const char* kCorrelationCoeff = "grain_grainCorrelationCoeff";
constexpr const char* kTemporalBlend = "grain_grainTemporalBlend";
constexpr const char* kSize = "grain_grainSize";
constexpr const char* kBlend = "grain_grainBlend";
constexpr const char* kAnamorphicCoeff = "grain_grainAnamorphicCoeff";
constexpr const char* kSeed = "grain_grainSeed";
constexpr std::array<const char*, 6> kLuma = {"grain_grainLuma0", "grain_grainLuma1", "grain_grainLuma2",
                                              "grain_grainLuma3", "grain_grainLuma4", "grain_grainLuma5"};
constexpr const char* kSatBlend = "grain_grainSatBlend";
constexpr const char* kEdgeBlend = "grain_grainEdgeBlend";
constexpr const char* kEdgeBlur = "grain_grainEdgeBlur";
constexpr const char* kGlobalSat = "grain_grainGlobalSat";
constexpr const char* kCuratedColorsChoice = "grain_grainCuratedColorsChoice";
constexpr const char* kCuratedBlend = "grain_grainCuratedBlend";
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
constexpr const char* kSeparationStrength = "grain_grainSeparationStrength";
constexpr const char* kSeparationPivot = "grain_grainSeparationPivot";
constexpr const char* kVisuEnabled = "grain_grainVisuEnabled";
constexpr const char* kVisualizeOptions = "grain_grainVisualizeOptions";
constexpr const char* kVisuSolid = "grain_grainVisuSolid";
constexpr const char* kTimeStep = "grain_grainTimeStep";
constexpr const char* kTimeOffset = "grain_grainTimeOffset";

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

/// A parameter value at `time` divided by 10 in double precision, then rounded
/// to float.
float tenthAt(const OFXParamStore& values, const char* name, double time) {
    return static_cast<float>(values.getDoubleAt(name, time) / 10.0);
}
} // namespace

const ParamTable& GrainModule::table() {
    // The visualization and generation controls are left out of presets.
    static const ParamTable table{
        kModule,
        {
            booleanEntry(kEnabled, "enabled", "Enables/Disables the Grain module.", false, kLookValueFlags),
            doubleEntry(kSpatialGlobalOffset, "grain softness", "Grain spatial spread.", 0.5, 0.001, 1.0),
            doubleEntry(kCorrelationCoeff, "dye coupler", "Color layers correlation.", 1.0, 0.00001, 1.0),
            doubleEntry(kTemporalBlend, "temporal coherence", "Grain temporal coherence.", 0.0, 0.0, 0.5),
            doubleEntry(kSize, "grain size", "Grain size.", 1.2, 0.5, 4.0),
            doubleEntry(kBlend, "grain global blend", "Grain global blend.", 0.5, 0.0, 4.0),
            doubleEntry(kAnamorphicCoeff, "anamorphic squeeze", "Anamorphic squeeze factor.", 1.0, 1.0, 2.0),
            integerEntry(kSeed, "grain seed", "Grain pseudo-random seed.", 0, 0, 32767, kLookValueFlags),
            doubleEntry(kLuma[0], "-4EV", "Grain blend for exposures -4EV and below.", 0.5, 0.0, 1.0),
            doubleEntry(kLuma[1], "-2EV", "Grain blend for exposure -2EV.", 0.5, 0.0, 1.0),
            doubleEntry(kLuma[2], "0EV", "Grain blend for exposure 0EV.", 0.5, 0.0, 1.0),
            doubleEntry(kLuma[3], "+2EV", "Grain blend for exposure +2EV.", 0.5, 0.0, 1.0),
            doubleEntry(kLuma[4], "+4EV", "Grain blend for exposures +4EV and above.", 0.5, 0.0, 1.0),
            doubleEntry(kLuma[5], "+6EV", "Grain blend for exposures +6EV and above.", 0.5, 0.0, 1.0),
            doubleEntry(kSatBlend, "saturation blend", "Removes grain from highly saturated colors.", 0.0, 0.0, 1.0),
            doubleEntry(kEdgeBlend, "edge gradient", "Reduces/increases grain around edges.", 0.4, -1.0, 1.0),
            doubleEntry(kEdgeBlur, "edge gradient blur", "Edge gradient sharpness.", 0.1, 0.1, 10.0),
            doubleEntry(kGlobalSat, "grain saturation", "Grain global color saturation.", 1.0, 0.0, 2.0),
            choiceEntry(kCuratedColorsChoice, "grain curated color mix", "Curated parametrization for grain color.", 0,
                        curatedColorLabels(), kLookValueFlags),
            doubleEntry(kCuratedBlend, "grain curated mix blend", "Curated mix blend.", 1.0, 0.0, 1.0),
            doubleEntry(kTetraHueR, "hue (red)", "Red hue.", 0.578, -1.0, 1.0),
            doubleEntry(kTetraSatR, "sat (red)", "Red saturation.", 0.55, 0.0, 1.0),
            doubleEntry(kTetraHueG, "hue (green)", "Green hue.", 0.248, -1.0, 1.0),
            doubleEntry(kTetraSatG, "sat (green)", "Green saturation.", 0.808, 0.0, 1.0),
            doubleEntry(kTetraHueB, "hue (blue)", "Blue hue.", 0.009, -1.0, 1.0),
            doubleEntry(kTetraSatB, "sat (blue)", "Blue saturation.", 1.0, 0.0, 1.0),
            doubleEntry(kTetraHueC, "hue (cyan)", "Cyan hue.", 0.119, -1.0, 1.0),
            doubleEntry(kTetraSatC, "sat (cyan)", "Cyan saturation.", 0.863, 0.0, 1.0),
            doubleEntry(kTetraHueM, "hue (magenta)", "Magenta hue.", 0.743, -1.0, 1.0),
            doubleEntry(kTetraSatM, "sat (magenta)", "Magenta saturation.", 0.44, 0.0, 1.0),
            doubleEntry(kTetraHueY, "hue (yellow)", "Yellow hue.", -0.009, -1.0, 1.0),
            doubleEntry(kTetraSatY, "sat (yellow)", "Yellow saturation.", 0.881, 0.0, 1.0),
            doubleEntry(kSeparationStrength, "low light grain size", "Grain disparity.", 1.2, 1.0, 1.5),
            doubleEntry(kSeparationPivot, "low light threshold", "Grain separation tone pivot.", 0.055, 0.0, 0.4),
            booleanEntry(kVisuEnabled, "visualize grain", "Enables grain visualization.", false, kViewingAidFlags),
            choiceEntry(kVisualizeOptions, "visualize options", "Options for visualizing grain.", 0,
                        {"solid grey", "gradient", "solid color", "edge gradient"}, kViewingAidFlags),
            doubleEntry(kVisuSolid, "solid color", "Solid color for visualization.", 0.414, 0.0, 1.0, kViewingAidFlags),
            integerEntry(kTimeStep, "grain timestep", "Generate grain every X images.", 1, 1, 25, kViewingAidFlags),
            integerEntry(kTimeOffset, "grain timestep offset", "Offsets first grain generation trigger.", 0, 0, 24,
                         kViewingAidFlags),
        }};
    return table;
}

GrainModule::GrainModule(OFX::ImageEffect* owner) : BaseModule(owner) {
    registerParams(table());
    init(kModule, true);
}

void GrainModule::describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context) {
    const CommonParamsSpec common{.module = kModule,
                                  .displayName = "grain",
                                  .groupLabel = "GRAIN",
                                  .pageLabel = "Grain",
                                  .hasReset = true,
                                  .hasPresets = true,
                                  .switchDefault = false};
    const ModuleGroup mg = describeTextureModule(toolkit, context, common, "Grain module");
    const ParamTable& t = table();
    const ParamPlacement inModule{mg.group.name(), &mg.page};
    auto subgroup = [&](const ParamPlacement& parent, const char* name, const char* label, const char* hint,
                        bool open) {
        defineLayoutGroup(toolkit, parent, name, label, hint, open);
        return ParamPlacement{name, &mg.page};
    };

    defineTableEntries(toolkit, inModule, t, {kSpatialGlobalOffset, kCorrelationCoeff, kTemporalBlend, kSize, kBlend});

    const ParamPlacement blend =
        subgroup(inModule, "grain_grainBlend_group", "grain local influence", "Grain blend parameters", false);
    for (const char* luma : kLuma) defineTableEntries(toolkit, blend, t, {luma});
    defineTableEntries(toolkit, blend, t, {kSatBlend, kEdgeBlend, kEdgeBlur});
    mg.page.appendPageChild(kOfxParamPageSkipRow);

    const ParamPlacement color =
        subgroup(inModule, "grain_grainColor_group", "grain color", "Grain color parameters", false);
    defineTableEntries(toolkit, color, t, {kGlobalSat, kCuratedColorsChoice, kCuratedBlend});

    const ParamPlacement disparity =
        subgroup(inModule, "grain_grainDisparity_group", "grain disparity", "Grain disparity parameters", false);
    defineTableEntries(toolkit, disparity, t, {kSeparationStrength, kSeparationPivot});

    defineTableEntries(toolkit, inModule, t, {kVisuEnabled, kVisualizeOptions, kVisuSolid});
    mg.page.appendPageChild(kOfxParamPageSkipRow);

    const ParamPlacement advanced =
        subgroup(inModule, "grain_grainAdvanced_group", "advanced", "Grain advanced parameters", false);
    defineTableEntries(toolkit, advanced, t, {kAnamorphicCoeff});
    const ParamPlacement advancedColor = subgroup(advanced, "grain_Advanced_Color_group", "grain color options",
                                                  "Grain colors advanced parameters", true);
    for (const char* control : kTetraControls) defineTableEntries(toolkit, advancedColor, t, {control});
    const ParamPlacement generation = subgroup(advanced, "grain_Advanced_Generation_group", "grain generation options",
                                               "Grain advanced generation options", true);
    defineTableEntries(toolkit, generation, t, {kTimeStep, kTimeOffset, kSeed});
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

GrainSettings GrainModule::gather(double time) const {
    const OFXParamStore& values = store();
    GrainSettings s{};
    s.enabled = values.getBoolAt(kEnabled, time);
    // Layer blurs of the three noise layers, in grain cells per unit of softness.
    s.layerBlur0 = 0.505f;
    s.layerBlur1 = 0.688f;
    s.layerBlur2 = 0.5f;
    s.spatialGlobalOffset = floatAt(values, kSpatialGlobalOffset, time);
    s.decorrelation = static_cast<float>(1.0 - values.getDoubleAt(kCorrelationCoeff, time));
    s.size = floatAt(values, kSize, time);
    s.anamorphicCoeff = floatAt(values, kAnamorphicCoeff, time);
    s.temporalBlend = floatAt(values, kTemporalBlend, time);
    s.seed = values.getIntAt(kSeed, time);
    s.luma0 = tenthAt(values, kLuma[0], time);
    s.luma1 = tenthAt(values, kLuma[1], time);
    s.luma2 = tenthAt(values, kLuma[2], time);
    s.luma3 = tenthAt(values, kLuma[3], time);
    s.luma4 = tenthAt(values, kLuma[4], time);
    s.luma5 = tenthAt(values, kLuma[5], time);
    s.satBlend = floatAt(values, kSatBlend, time);
    s.edgeBlend = floatAt(values, kEdgeBlend, time);
    s.edgeBlur = floatAt(values, kEdgeBlur, time);
    s.blend = tenthAt(values, kBlend, time);
    s.globalSat = floatAt(values, kGlobalSat, time);
    s.curatedBlend = floatAt(values, kCuratedBlend, time);
    s.tetraHueR = floatAt(values, kTetraHueR, time);
    s.tetraHueG = floatAt(values, kTetraHueG, time);
    s.tetraHueB = floatAt(values, kTetraHueB, time);
    s.tetraHueC = floatAt(values, kTetraHueC, time);
    s.tetraHueM = floatAt(values, kTetraHueM, time);
    s.tetraHueY = floatAt(values, kTetraHueY, time);
    s.tetraSatR = floatAt(values, kTetraSatR, time);
    s.tetraSatG = floatAt(values, kTetraSatG, time);
    s.tetraSatB = floatAt(values, kTetraSatB, time);
    s.tetraSatC = floatAt(values, kTetraSatC, time);
    s.tetraSatM = floatAt(values, kTetraSatM, time);
    s.tetraSatY = floatAt(values, kTetraSatY, time);
    s.separationStrength = floatAt(values, kSeparationStrength, time);
    s.separationPivot = floatAt(values, kSeparationPivot, time);
    s.visuEnabled = values.getBoolAt(kVisuEnabled, time);
    s.visualizeOption = values.getIntAt(kVisualizeOptions, time);
    s.visuSolid = floatAt(values, kVisuSolid, time);
    s.timeStep = values.getIntAt(kTimeStep, time);
    s.timeOffset = values.getIntAt(kTimeOffset, time);
    s.frameTime = static_cast<float>(time);
    return s;
}

} // namespace PAVO
