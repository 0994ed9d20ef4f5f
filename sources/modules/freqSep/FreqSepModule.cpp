#include "modules/freqSep/FreqSepModule.h"

#include "framework/HostExtensions.h"
#include "framework/ModuleSupport.h"

namespace PAVO {

namespace {
constexpr const char* kModule = "freqSep";

constexpr const char* kEnabled = "freqSep_enabled";
constexpr const char* kGain1_1 = "freqSep_gain1_1";
constexpr const char* kGain1_2 = "freqSep_gain1_2";
constexpr const char* kGain1_4 = "freqSep_gain1_4";
constexpr const char* kGain1_8 = "freqSep_gain1_8";
constexpr const char* kGain1_16 = "freqSep_gain1_16";
constexpr const char* kGain1_32 = "freqSep_gain1_32";
constexpr const char* kThreshold = "freqSep_threshold";
constexpr const char* kShowZone = "freqSep_showZone";
constexpr const char* kShowZoneInt = "freqSep_showZoneInt";
constexpr const char* kBlur1_1 = "freqSep_blur1_1";
constexpr const char* kBlur1_2 = "freqSep_blur1_2";
constexpr const char* kBlur1_4 = "freqSep_blur1_4";
constexpr const char* kBlur1_8 = "freqSep_blur1_8";
constexpr const char* kBlur1_16 = "freqSep_blur1_16";
constexpr const char* kBlur1_32 = "freqSep_blur1_32";
constexpr const char* kToneSelectBool = "freqSep_toneSelectBool";
constexpr const char* kToneSelectVal = "freqSep_toneSelectVal";
constexpr const char* kToneSelectGamma = "freqSep_toneSelectGamma";
constexpr const char* kLumaBlend = "freqSep_lumaBlend";

constexpr const char* kAdvancedGroup = "freqSep_advanced_Group";
constexpr const char* kFreqGroup = "freqSep_Advanced_Freq_Group";
constexpr const char* kToneGroup = "freqSep_Advanced_Tone_Group";
constexpr const char* kAdvancedHint = "advanced selection settings";

void describeZoneControls(const ParamToolkit& toolkit, const ParamPlacement& at) {
    defineTableEntries(
        toolkit, at, FreqSepModule::table(),
        {kShowZoneInt, kShowZone, kThreshold, kGain1_1, kGain1_2, kGain1_4, kGain1_8, kGain1_16, kGain1_32});
}

void describeAdvancedSettings(const ParamToolkit& toolkit, const ParamPlacement& at) {
    defineLayoutGroup(toolkit, at, kAdvancedGroup, "selection settings", kAdvancedHint, false);
    const ParamPlacement inAdvanced{kAdvancedGroup, at.page};
    defineLayoutGroup(toolkit, inAdvanced, kFreqGroup, "frequency", kAdvancedHint, true);
    defineTableEntries(toolkit, {kFreqGroup, at.page}, FreqSepModule::table(),
                       {kBlur1_1, kBlur1_2, kBlur1_4, kBlur1_8, kBlur1_16, kBlur1_32});
    defineLayoutGroup(toolkit, inAdvanced, kToneGroup, "tone", kAdvancedHint, true);
    defineTableEntries(toolkit, {kToneGroup, at.page}, FreqSepModule::table(),
                       {kToneSelectBool, kToneSelectVal, kLumaBlend, kToneSelectGamma});
}
} // namespace

const ParamTable& FreqSepModule::table() {
    static const ParamTable table{
        kModule,
        {
            booleanEntry(kEnabled, "enabled", "Enables/Disables the Spatial Equalizer module.", false, kLookValueFlags),
            doubleEntry(kGain1_1, "(fine) zone #1 gain", "Gain applied on the 1st frequency band (the finest details).",
                        0.0, -2.0, 2.0),
            doubleEntry(kGain1_2, "zone #2 gain", "Gain applied on the 2nd frequency band.", 0.0, -1.0, 1.0),
            doubleEntry(kGain1_4, "zone #3 gain", "Gain applied on the 3rd frequency band.", 0.0, -1.0, 1.0),
            doubleEntry(kGain1_8, "zone #4 gain", "Gain applied on the 4th frequency band.", 0.0, -1.0, 1.0),
            doubleEntry(kGain1_16, "zone #5 gain", "Gain applied on the 5th frequency band.", 0.0, -2.0, 2.0),
            doubleEntry(kGain1_32, "(coarse) zone #6 gain",
                        "Gain applied on the 6th frequency band (the coarser frequency band).", 0.0, -2.0, 2.0),
            doubleEntry(kThreshold, "frequency threshold", "Starting point of the 1st frequency band.", 4.0, 0.5, 8.0),
            booleanEntry(kShowZone, "show frequency zone", "Will show frequency zones.", false, kViewingAidFlags),
            integerEntry(kShowZoneInt, "show frequency zone #", "Choose the frequency band to highlight.", 1, 1, 6,
                         kViewingAidFlags),
            doubleEntry(kBlur1_1, "blur strength #1", "Strength of the 1st blur pass.", 0.165, 0.01, 2.0),
            doubleEntry(kBlur1_2, "blur strength #2", "Strength of the 2nd blur pass.", 0.9, 0.5, 4.0),
            doubleEntry(kBlur1_4, "blur strength #3", "Strength of the 3rd blur pass.", 2.0, 0.5, 8.0),
            doubleEntry(kBlur1_8, "blur strength #4", "Strength of the 4th blur pass.", 4.0, 0.5, 15.0),
            doubleEntry(kBlur1_16, "blur strength #5", "Strength of the 5th blur pass.", 10.0, 0.5, 30.0),
            doubleEntry(kBlur1_32, "blur strength #6", "Strength of the 6th blur pass.", 17.0, 0.5, 40.0),
            booleanEntry(kToneSelectBool, "tone", "Enables the spatial equalizer tone and mix adjustments.", true,
                         kLookValueFlags),
            doubleEntry(kToneSelectVal, "bell curve narrowness",
                        "Affects how bright/dark values are removed from the effect.", 20.0, 0.0, 200.0),
            doubleEntry(kToneSelectGamma, "mid select. gamma", "", 2.4, 1.1, 3.0),
            doubleEntry(kLumaBlend, "luma blend", "Blend between RGB channels and luma.", 0.5, 0.0, 1.0),
        }};
    return table;
}

void FreqSepModule::describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context) {
    const ModuleGroup mg = describeTextureModule(toolkit, context,
                                                 {.module = kModule,
                                                  .displayName = "spatial equalizer",
                                                  .groupLabel = "SPATIAL EQUALIZER",
                                                  .pageLabel = "Spatial Equalizer"},
                                                 "Spatial equalizer module based on frequency separation");
    const ParamPlacement at{mg.group.name(), &mg.page};
    // FilmLight hosts show the advanced settings first; the separator always
    // sits between them and the zone controls.
    if (isFilmLightHost()) {
        describeAdvancedSettings(toolkit, at);
        mg.page.appendPageChild(kOfxParamPageSkipRow);
        describeZoneControls(toolkit, at);
    } else {
        describeZoneControls(toolkit, at);
        mg.page.appendPageChild(kOfxParamPageSkipRow);
        describeAdvancedSettings(toolkit, at);
    }
}

FreqSepModule::FreqSepModule(OFX::ImageEffect* owner) : BaseModule(owner) {
    registerParams(table());
    init(kModule, true);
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

freqSepModuleSettings FreqSepModule::gather(double time) const {
    const OFXParamStore& s = store();
    return {
        .enabled = s.getBoolAt(kEnabled, time),
        .gain1_1 = floatAt(s, kGain1_1, time),
        .gain1_2 = floatAt(s, kGain1_2, time),
        .gain1_4 = floatAt(s, kGain1_4, time),
        .gain1_8 = floatAt(s, kGain1_8, time),
        .gain1_16 = floatAt(s, kGain1_16, time),
        .gain1_32 = floatAt(s, kGain1_32, time),
        .threshold = floatAt(s, kThreshold, time),
        .showZone = s.getBoolAt(kShowZone, time),
        .showZoneInt = s.getIntAt(kShowZoneInt, time),
        .blur1_1 = floatAt(s, kBlur1_1, time),
        .blur1_2 = floatAt(s, kBlur1_2, time),
        .blur1_4 = floatAt(s, kBlur1_4, time),
        .blur1_8 = floatAt(s, kBlur1_8, time),
        .blur1_16 = floatAt(s, kBlur1_16, time),
        .blur1_32 = floatAt(s, kBlur1_32, time),
        .toneSelectBool = s.getBoolAt(kToneSelectBool, time),
        .toneSelectVal = floatAt(s, kToneSelectVal, time),
        .toneSelectGamma = floatAt(s, kToneSelectGamma, time),
        .lumaBlend = floatAt(s, kLumaBlend, time),
    };
}

} // namespace PAVO
