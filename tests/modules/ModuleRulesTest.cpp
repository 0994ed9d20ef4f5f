// How the instance and its modules react to parameter changes, through the host.

#include "modules/expected/curated.h"
#include "plugin/PluginFixture.h"

namespace {

class ModuleRulesTest : public plugintest::PluginTest {
protected:
    ofxhost::Instance* instance = nullptr;

    void SetUp() override {
        loadOrFail();
        instance = &host->createInstance();
    }
    void TearDown() override { EXPECT_TRUE(host->violations().empty()); }

    std::string text(const char* name) const { return instance->paramAs<std::string>(name); }
    double number(const std::string& name) const { return instance->paramAs<double>(name); }
    int choice(const char* name) const { return instance->paramAs<int>(name); }
    bool enabled(const char* name) const {
        int on = 1;
        instance->parameter(name).properties().getValue(kOfxParamPropEnabled, 0, on);
        return on != 0;
    }
    void expectValues(const expected::CuratedEntry& entry) const {
        for (const auto& [name, value] : entry.values)
            EXPECT_DOUBLE_EQ(number(name), value) << entry.label << " " << name;
    }
};

TEST_F(ModuleRulesTest, HandEditsMarkTheLastPresetOnce) {
    instance->setParam("last_halation_preset", std::string("[PAVO] Soft"));
    instance->setParam("halation_blend", 0.5);
    EXPECT_EQ(text("last_halation_preset"), "[PAVO] Soft (*)");
    EXPECT_EQ(text("halation_preset"), "custom");
    EXPECT_EQ(text("preset_global"), "custom");
    instance->setParam("halation_deltaSat", 0.3);
    EXPECT_EQ(text("last_halation_preset"), "[PAVO] Soft (*)");
}

TEST_F(ModuleRulesTest, NoPresetLoadedStaysSo) {
    instance->setParam("grain_grainSize", 2.0);
    EXPECT_EQ(text("last_grain_preset"), "-- none --");
}

TEST_F(ModuleRulesTest, ViewingAidsDoNotMarkThePreset) {
    instance->setParam("last_halation_preset", std::string("[PAVO] Soft"));
    instance->setParam("halation_showSelection", true);
    EXPECT_EQ(text("last_halation_preset"), "[PAVO] Soft");
}

TEST_F(ModuleRulesTest, TheSwitchGreysItsModuleButNotItselfNorThePresetStatus) {
    EXPECT_FALSE(enabled("grain_grainSize")); // modules start switched off
    instance->setParam("grain_enabled", true);
    EXPECT_TRUE(enabled("grain_grainSize"));
    EXPECT_TRUE(enabled("grain_preset"));
    instance->setParam("grain_enabled", false);
    EXPECT_FALSE(enabled("grain_grainSize"));
    EXPECT_FALSE(enabled("grain_preset"));
    EXPECT_TRUE(enabled("grain_enabled"));
    EXPECT_FALSE(enabled("last_grain_preset")); // declared disabled, never touched
}

TEST_F(ModuleRulesTest, ResetRestoresDefaultsWithoutMarkingThePreset) {
    const double radius = number("diffusion_radius_diffParam");
    instance->setParam("diffusion_enabled", true);
    instance->setParam("diffusion_radius_diffParam", radius + 1.0);
    instance->setParam("last_diffusion_preset", std::string("[PAVO] Mist"));
    instance->pressButton("diffusion_trigger_reset");
    EXPECT_DOUBLE_EQ(number("diffusion_radius_diffParam"), radius);
    EXPECT_EQ(text("last_diffusion_preset"), "[PAVO] Mist");
    EXPECT_TRUE(instance->paramAs<bool>("diffusion_enabled"));
}

TEST_F(ModuleRulesTest, CuratedGrainColoursAndTheAdvancedEntry) {
    const auto entries = expected::grainCuratedColors();
    // A hand edit of a colour while "35mm A" is chosen selects ">> advanced",
    // and that selection (a plug-in edit) applies nothing.
    instance->setParam("grain_grainCuratedColorsChoice", 0);
    expectValues(entries[0]);
    instance->setParam("grain_grainTetraHueR", 0.25);
    EXPECT_EQ(choice("grain_grainCuratedColorsChoice"), 1);
    EXPECT_DOUBLE_EQ(number("grain_grainTetraHueR"), 0.25);
    EXPECT_DOUBLE_EQ(number("grain_grainTetraSatR"), entries[0].values[1].second);
    // Choosing an entry by hand applies it.
    instance->setParam("grain_grainCuratedColorsChoice", 1);
    expectValues(expected::grainCuratedColorsFor(1));
}

TEST_F(ModuleRulesTest, CuratedDiffusionFiltersAndTheUserDefinedEntry) {
    const auto filters = expected::diffusionCuratedFilters();
    for (int index = 1; index < static_cast<int>(filters.size()); ++index) {
        instance->setParam("diffusion_diffusionCuratedFilters", index);
        expectValues(expected::diffusionCuratedFilterFor(index));
    }
    instance->setParam("diffusion_radius_diffParam", 3.0);
    EXPECT_EQ(choice("diffusion_diffusionCuratedFilters"), 0);
    EXPECT_DOUBLE_EQ(number("diffusion_radius_diffParam"), 3.0);
    // Already user-defined: a further edit changes nothing else.
    instance->setParam("diffusion_strength_diffParam", 0.2);
    EXPECT_EQ(choice("diffusion_diffusionCuratedFilters"), 0);
    EXPECT_DOUBLE_EQ(number("diffusion_radius_diffParam"), 3.0);
}

TEST_F(ModuleRulesTest, ConformChoicesAreWrittenIntoTheCustomFields) {
    struct Case {
        const char* choiceName;
        int index;
        const char* customName;
        double value;
    };
    for (const Case& c : {Case{"globalSettings_resolution", 2, "globalSettings_resolutionCustom", 2.0},
                          Case{"globalSettings_resolution", 0, "globalSettings_resolutionCustom", 0.667},
                          Case{"globalSettings_roi", 7, "globalSettings_roiCustom", 2.39},
                          Case{"globalSettings_roi", 1, "globalSettings_roiCustom", 1.33}}) {
        instance->setParam(c.choiceName, c.index);
        EXPECT_DOUBLE_EQ(number(c.customName), c.value) << c.choiceName << " " << c.index;
    }
}

TEST_F(ModuleRulesTest, AutoResolutionLeavesTheCustomFieldAsItIsAndGreyed) {
    // "auto" has no value before a frame renders: the custom field keeps the
    // last value in use and is enabled only under "custom".
    instance->setParam("globalSettings_resolution", 2);
    instance->setParam("globalSettings_resolution", 5);
    EXPECT_DOUBLE_EQ(number("globalSettings_resolutionCustom"), 2.0);
    EXPECT_FALSE(enabled("globalSettings_resolutionCustom"));
    instance->setParam("globalSettings_resolution", 4);
    EXPECT_TRUE(enabled("globalSettings_resolutionCustom"));
    instance->setParam("globalSettings_resolutionCustom", 3.5);
    instance->setParam("globalSettings_resolution", 5);
    EXPECT_DOUBLE_EQ(number("globalSettings_resolutionCustom"), 3.5);
    EXPECT_FALSE(enabled("globalSettings_resolutionCustom"));
}

TEST_F(ModuleRulesTest, EveryChangeClosesItsUndoBlock) {
    instance->setParam("halation_blend", 0.5);
    instance->setParam("grain_grainCuratedColorsChoice", 0);
    instance->pressButton("freqSep_trigger_reset");
    const auto blocks = instance->undoBlocks();
    ASSERT_FALSE(blocks.empty());
    for (const ofxhost::UndoBlock& block : blocks) {
        EXPECT_EQ(block.name, "PAVO OFX Edit");
        EXPECT_TRUE(block.closedByPlugin);
    }
}

} // namespace
