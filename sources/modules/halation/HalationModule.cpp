#include "modules/halation/HalationModule.h"

namespace PAVO {

namespace {
using S = HalationSettings;
using Table = ModuleTable<S>;

constexpr LayoutGroup kAdvanced{"halation_AdvancedGroup", "advanced", "advanced halation settings", false};

} // namespace

const ModuleDescriptor<HalationSettings>& halationModule() {
    // "\xCE\x94" is U+0394 GREEK CAPITAL LETTER DELTA.
    static const ModuleDescriptor<HalationSettings> module{
        .identity = {.name = "halation",
                     .creationFailure = "Could not create HALATION module",
                     .pageLabel = "Halation",
                     .groupLabel = "HALATION",
                     .groupHint = "halation settings",
                     .presetLabel = "halation"},
        .table = Table{{
            {
                Table::number(&S::spatialStrength, "halation_spatialStrength", "spatial spread",
                              "Adjusts the size of the halation phenomenon.", 2.0, 0.01, 5.0),
                Table::number(&S::hueFine, "halation_hueFine", "\xCE\x94 hue fine tune",
                              "Precisely adjusts the halation resulting hue.", 0.0, -0.015, 0.015),
                Table::number(&S::blend, "halation_blend", "global blend",
                              "Blends the resulting halation from none to full effect.", 1.0, 0.0, 1.0),
            },
            {
                Table::number(&S::deltaSat, "halation_deltaSat", "\xCE\x94 sat",
                              "Adjusts the halation resulting saturation.", 0.418, 0.0, 1.0)
                    .in(kAdvanced),
                Table::number(&S::deltaHue, "halation_deltaHue", "\xCE\x94 hue", "Adjusts the halation resulting hue.",
                              0.0, -0.5, 0.5)
                    .in(kAdvanced),
                Table::number(&S::deltaBrightness, "halation_deltaBrightness", "\xCE\x94 brightness",
                              "Adjusts the halation resulting brightness.", 0.806, 0.0, 1.0)
                    .in(kAdvanced),
                Table::number(&S::highlightSeparation, "halation_highlightSeparation", "highlight sep. threshold",
                              "Threshold of the amplification of the highlights participation in the halation effect.",
                              8.0, 0.0, 8.0)
                    .in(kAdvanced),
                Table::number(&S::highlightSepBoost, "halation_highlightSepBoost", "highlight sep. boost",
                              "Amount of amplification of the highlights participation in the halation effect.", 3.0,
                              0.0, 6.0)
                    .in(kAdvanced),
                Table::number(&S::midtonesProtect, "halation_midtonesProtect", "protect midtones",
                              "Prevent loss of definition by crushing low halation levels.", 0.7, 0.0, 1.0)
                    .in(kAdvanced),
                Table::toggle(&S::showSelection, "halation_showSelection", "show halation zone",
                              "Will show the halation result only.", false, kViewingAidFlags)
                    .in(kAdvanced),
            },
        }}};
    return module;
}

} // namespace PAVO
