#include "modules/freqSep/FreqSepModule.h"

namespace PAVO {

namespace {
// The names the module's control rules read.
constexpr const char* kShowZone = "freqSep_showZone";
constexpr const char* kShowZoneInt = "freqSep_showZoneInt";
constexpr const char* kToneSelectBool = "freqSep_toneSelectBool";
constexpr const char* kToneSelectVal = "freqSep_toneSelectVal";
constexpr const char* kLumaBlend = "freqSep_lumaBlend";

using S = freqSepModuleSettings;
using Table = ModuleTable<S>;

constexpr const char* kAdvancedHint = "advanced selection settings";
constexpr LayoutGroup kAdvanced{"freqSep_advanced_Group", "selection settings", kAdvancedHint, false};
constexpr LayoutGroup kFrequency{"freqSep_Advanced_Freq_Group", "frequency", kAdvancedHint, true, &kAdvanced};
constexpr LayoutGroup kTone{"freqSep_Advanced_Tone_Group", "tone", kAdvancedHint, true, &kAdvanced};

/// The table's sections: the zone controls, then the advanced settings.
constexpr size_t kZoneSection = 0, kAdvancedSection = 1;

} // namespace

const ModuleDescriptor<freqSepModuleSettings>& freqSepModule() {
    static const ModuleDescriptor<freqSepModuleSettings> module{
        .identity = {.name = "freqSep",
                     .creationFailure = "Could not create FREQSEP module",
                     .pageLabel = "Spatial Equalizer",
                     .groupLabel = "SPATIAL EQUALIZER",
                     .groupHint = "Spatial equalizer module based on frequency separation",
                     .presetLabel = "spatial equalizer"},
        .table = Table{{
            {
                Table::integer(&S::showZoneInt, kShowZoneInt, "show frequency zone #",
                               "Choose the frequency band to highlight.", 1, 1, 6, kViewingAidFlags),
                Table::toggle(&S::showZone, kShowZone, "show frequency zone", "Will show frequency zones.", false,
                              kViewingAidFlags),
                Table::number(&S::threshold, "freqSep_threshold", "frequency threshold",
                              "Starting point of the 1st frequency band.", 4.0, 0.5, 8.0),
                Table::number(&S::gain1_1, "freqSep_gain1_1", "(fine) zone #1 gain",
                              "Gain applied on the 1st frequency band (the finest details).", 0.0, -2.0, 2.0),
                Table::number(&S::gain1_2, "freqSep_gain1_2", "zone #2 gain", "Gain applied on the 2nd frequency band.",
                              0.0, -1.0, 1.0),
                Table::number(&S::gain1_4, "freqSep_gain1_4", "zone #3 gain", "Gain applied on the 3rd frequency band.",
                              0.0, -1.0, 1.0),
                Table::number(&S::gain1_8, "freqSep_gain1_8", "zone #4 gain", "Gain applied on the 4th frequency band.",
                              0.0, -1.0, 1.0),
                Table::number(&S::gain1_16, "freqSep_gain1_16", "zone #5 gain",
                              "Gain applied on the 5th frequency band.", 0.0, -2.0, 2.0),
                Table::number(&S::gain1_32, "freqSep_gain1_32", "(coarse) zone #6 gain",
                              "Gain applied on the 6th frequency band (the coarser frequency band).", 0.0, -2.0, 2.0),
            },
            {
                Table::number(&S::blur1_1, "freqSep_blur1_1", "blur strength #1", "Strength of the 1st blur pass.",
                              0.165, 0.01, 2.0)
                    .in(kFrequency),
                Table::number(&S::blur1_2, "freqSep_blur1_2", "blur strength #2", "Strength of the 2nd blur pass.", 0.9,
                              0.5, 4.0)
                    .in(kFrequency),
                Table::number(&S::blur1_4, "freqSep_blur1_4", "blur strength #3", "Strength of the 3rd blur pass.", 2.0,
                              0.5, 8.0)
                    .in(kFrequency),
                Table::number(&S::blur1_8, "freqSep_blur1_8", "blur strength #4", "Strength of the 4th blur pass.", 4.0,
                              0.5, 15.0)
                    .in(kFrequency),
                Table::number(&S::blur1_16, "freqSep_blur1_16", "blur strength #5", "Strength of the 5th blur pass.",
                              10.0, 0.5, 30.0)
                    .in(kFrequency),
                Table::number(&S::blur1_32, "freqSep_blur1_32", "blur strength #6", "Strength of the 6th blur pass.",
                              17.0, 0.5, 40.0)
                    .in(kFrequency),
                Table::toggle(&S::toneSelectBool, kToneSelectBool, "tone",
                              "Enables the spatial equalizer tone and mix adjustments.", true)
                    .in(kTone),
                Table::number(&S::toneSelectVal, kToneSelectVal, "bell curve narrowness",
                              "Affects how bright/dark values are removed from the effect.", 20.0, 0.0, 200.0)
                    .in(kTone),
                Table::number(&S::lumaBlend, kLumaBlend, "luma blend", "Blend between RGB channels and luma.", 0.5, 0.0,
                              1.0)
                    .in(kTone),
                Table::number(&S::toneSelectGamma, "freqSep_toneSelectGamma", "mid select. gamma", "", 2.4, 1.1, 3.0)
                    .in(kTone),
            },
        }},
        .filmLightSectionOrder = {kAdvancedSection, kZoneSection}};
    return module;
}

void FreqSepModule::setControlEnabled(const char* name, bool on) const { paramMap_.at(name).param->setEnabled(on); }

void FreqSepModule::updateControls(OFX::ChangeReason) {
    if (!isEnabled()) return;
    const bool showZone = store().getBool(kShowZone);
    if (refreshedSwitch_ != true || refreshedShowZone_ != showZone) {
        setControlEnabled(kShowZoneInt, showZone);
        refreshedSwitch_ = true;
        refreshedShowZone_ = showZone;
    }
    const bool toneSelect = store().getBool(kToneSelectBool);
    if (refreshedToneSelect_ != toneSelect) {
        setControlEnabled(kToneSelectVal, toneSelect);
        setControlEnabled(kLumaBlend, toneSelect);
        refreshedToneSelect_ = toneSelect;
    }
}

void FreqSepModule::updateEnabledStates() {
    refreshedSwitch_.reset();
    BaseModule::updateEnabledStates();
}

} // namespace PAVO
