#include "modules/halation/HalationModule.h"

#include "framework/ModuleSupport.h"

namespace PAVO {

namespace {
constexpr const char* kModule = "halation";

constexpr const char* kEnabled = "halation_enabled";
constexpr const char* kSpatialStrength = "halation_spatialStrength";
constexpr const char* kHueFine = "halation_hueFine";
constexpr const char* kBlend = "halation_blend";
constexpr const char* kDeltaSat = "halation_deltaSat";
constexpr const char* kDeltaHue = "halation_deltaHue";
constexpr const char* kDeltaBrightness = "halation_deltaBrightness";
constexpr const char* kHighlightSeparation = "halation_highlightSeparation";
constexpr const char* kHighlightSepBoost = "halation_highlightSepBoost";
constexpr const char* kMidtonesProtect = "halation_midtonesProtect";
constexpr const char* kShowSelection = "halation_showSelection";

constexpr const char* kAdvancedGroup = "halation_AdvancedGroup";
} // namespace

const ParamTable& HalationModule::table() {
    // "\xCE\x94" is U+0394 GREEK CAPITAL LETTER DELTA.
    static const ParamTable table{
        kModule,
        {
            booleanEntry(kEnabled, "enabled", "Enables/Disables the Halation module.", false, kLookValueFlags),
            doubleEntry(kSpatialStrength, "spatial spread", "Adjusts the size of the halation phenomenon.", 2.0, 0.01,
                        5.0),
            doubleEntry(kHueFine, "\xCE\x94 hue fine tune", "Precisely adjusts the halation resulting hue.", 0.0,
                        -0.015, 0.015),
            doubleEntry(kBlend, "global blend", "Blends the resulting halation from none to full effect.", 1.0, 0.0,
                        1.0),
            doubleEntry(kDeltaSat, "\xCE\x94 sat", "Adjusts the halation resulting saturation.", 0.418, 0.0, 1.0),
            doubleEntry(kDeltaHue, "\xCE\x94 hue", "Adjusts the halation resulting hue.", 0.0, -0.5, 0.5),
            doubleEntry(kDeltaBrightness, "\xCE\x94 brightness", "Adjusts the halation resulting brightness.", 0.806,
                        0.0, 1.0),
            doubleEntry(kHighlightSeparation, "highlight sep. threshold",
                        "Threshold of the amplification of the highlights participation in the halation effect.", 8.0,
                        0.0, 8.0),
            doubleEntry(kHighlightSepBoost, "highlight sep. boost",
                        "Amount of amplification of the highlights participation in the halation effect.", 3.0, 0.0,
                        6.0),
            doubleEntry(kMidtonesProtect, "protect midtones",
                        "Prevent loss of definition by crushing low halation levels.", 0.7, 0.0, 1.0),
            booleanEntry(kShowSelection, "show halation zone", "Will show the halation result only.", false,
                         kViewingAidFlags),
        }};
    return table;
}

void HalationModule::describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context) {
    const ModuleGroup mg = describeTextureModule(
        toolkit, context,
        {.module = kModule, .displayName = "halation", .groupLabel = "HALATION", .pageLabel = "Halation"},
        "halation settings");
    const ParamPlacement at{mg.group.name(), &mg.page};
    defineTableEntries(toolkit, at, table(), {kSpatialStrength, kHueFine, kBlend});
    mg.page.appendPageChild(kOfxParamPageSkipRow);
    defineLayoutGroup(toolkit, at, kAdvancedGroup, "advanced", "advanced halation settings", false);
    defineTableEntries(toolkit, {kAdvancedGroup, &mg.page}, table(),
                       {kDeltaSat, kDeltaHue, kDeltaBrightness, kHighlightSeparation, kHighlightSepBoost,
                        kMidtonesProtect, kShowSelection});
}

HalationModule::HalationModule(OFX::ImageEffect* owner) : BaseModule(owner) {
    registerParams(table());
    init(kModule, true);
}

HalationSettings HalationModule::gather(double time) const {
    const OFXParamStore& s = store();
    return {
        .enabled = s.getBoolAt(kEnabled, time),
        .spatialStrength = floatAt(s, kSpatialStrength, time),
        .blend = floatAt(s, kBlend, time),
        .deltaSat = floatAt(s, kDeltaSat, time),
        .deltaHue = floatAt(s, kDeltaHue, time),
        .hueFine = floatAt(s, kHueFine, time),
        .deltaBrightness = floatAt(s, kDeltaBrightness, time),
        .midtonesProtect = floatAt(s, kMidtonesProtect, time),
        .highlightSepBoost = floatAt(s, kHighlightSepBoost, time),
        .showSelection = s.getBoolAt(kShowSelection, time),
        .highlightSeparation = floatAt(s, kHighlightSeparation, time),
    };
}

} // namespace PAVO
