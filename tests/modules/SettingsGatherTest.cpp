// The settings record a render gathers, read inside the plug-in: it is linked
// into this test and driven through our host as a real host would.

#include "plugin/PluginFixture.h"

#include "engine/TessalineProcessor.h"
#include "framework/ParamStore.h"
#include "plugin/TessalinePlugin.h"

#include <cmath>

extern "C" int OfxGetNumberOfPlugins(void);
extern "C" OfxPlugin* OfxGetPlugin(int nth);

namespace {

class SettingsGatherTest : public plugintest::PluginTest {
protected:
    ofxhost::Instance* instance = nullptr;

    void SetUp() override {
        host = std::make_unique<ofxhost::Host>();
        const ofxhost::LoadOutcome outcome =
            host->loadLinked(TESSALINE_BUNDLE_DIR, {&OfxGetNumberOfPlugins, &OfxGetPlugin});
        ASSERT_TRUE(outcome.ok()) << outcome.failedAction;
        instance = &host->createInstance();
    }

    PAVO::TessalineModulesSettings gather(double time) {
        void* data = nullptr;
        instance->properties().getValue(kOfxPropInstanceData, 0, data);
        auto* plugin = static_cast<PAVO::TessalinePlugin*>(static_cast<OFX::ImageEffect*>(data));
        PAVO::TessalineProcessor processor;
        for (const auto& m : plugin->modules()) processor.registerModule(m->name(), m.get());
        processor.gatherSettings(time, 0.0);
        return processor.settings();
    }
};

TEST_F(SettingsGatherTest, ConvertsValuesAsTheKernelsExpectThem) {
    instance->setParam("grain_grainLuma0", 0.45);
    instance->setParam("grain_grainCorrelationCoeff", 0.925);
    instance->setParam("grain_grainBlend", 2.5);
    const PAVO::TessalineModulesSettings s = gather(12.0);
    EXPECT_EQ(s.grain.luma0, static_cast<float>(0.45 / 10));
    EXPECT_EQ(s.grain.decorrelation, static_cast<float>(1 - 0.925));
    EXPECT_EQ(s.grain.blend, 0.25f);
    EXPECT_EQ(s.grain.frameTime, 12.0f);
    EXPECT_EQ(s.grain.layerBlur0, 0.505f);
    EXPECT_EQ(s.grain.layerBlur1, 0.688f);
    EXPECT_EQ(s.grain.layerBlur2, 0.5f);
    EXPECT_FALSE(s.reducedRender);
    EXPECT_FALSE(s.thumbnailRender);
}

TEST_F(SettingsGatherTest, DiffusionLevelShapeFollowsHaloVersusFlare) {
    struct Case {
        double haloVsFlare;
        float radiusGrowth, levelFalloff; // h^1.8073549·2.8 + 1.2 and (1 − h)^1.4150375·1.6 + 1.4
    };
    for (const Case& c : {Case{0.0, 1.2f, 3.0f}, Case{0.5, 2.0f, 2.0f}, Case{1.0, 4.0f, 1.4f}}) {
        instance->setParam("diffusion_halo_vs_flare_diffParam", c.haloVsFlare);
        const PAVO::DiffusionSettings d = gather(0).diffusion;
        EXPECT_NEAR(d.radiusGrowth, c.radiusGrowth, 1e-4) << c.haloVsFlare;
        EXPECT_NEAR(d.levelFalloff, c.levelFalloff, 1e-4) << c.haloVsFlare;
    }
}

TEST_F(SettingsGatherTest, ConformFactorIsTheChoiceOrTheCustomValue) {
    instance->setParam("globalSettings_resolution", 2);
    EXPECT_EQ(gather(0).globalSettings.resolutionFactor, 2.0f);
    instance->setParam("globalSettings_resolution", 4); // custom
    instance->setParam("globalSettings_resolutionCustom", 1.5);
    EXPECT_EQ(gather(0).globalSettings.resolutionFactor, 1.5f);
    EXPECT_FALSE(gather(0).globalSettings.resolutionFromHeight);
    instance->setParam("globalSettings_roiEnabled", true);
    instance->setParam("globalSettings_roi", 7);
    const PAVO::GlobalSettings c = gather(0).globalSettings;
    EXPECT_TRUE(c.roiActive);
    EXPECT_EQ(c.roiRatio, 2.39f);
}

TEST_F(SettingsGatherTest, AutoResolutionAndTexturesInPreviewsReachTheRecord) {
    EXPECT_FALSE(gather(0).globalSettings.previewTextures);
    instance->setParam("globalSettings_previewTextures", true);
    instance->setParam("globalSettings_resolution", 5); // auto (from frame height)
    const PAVO::GlobalSettings g = gather(0).globalSettings;
    EXPECT_TRUE(g.previewTextures);
    EXPECT_TRUE(g.resolutionFromHeight);
    EXPECT_EQ(g.resolutionFactor, 1.f); // no frame: the HD factor
}

TEST(ParamStore, UnknownNamesThrowOnReadAndAreIgnoredOnWrite) {
    const PAVO::ParamMap empty;
    PAVO::OFXParamStore store(empty);
    store.setInt("grain_grainSeed", 3);
    EXPECT_FALSE(store.has("grain_grainSeed"));
    try {
        store.getInt("grain_grainSeed");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Param not found: grain_grainSeed");
    }
    int visited = 0;
    store.forEachPresetValue([&](const std::string&, int, const PAVO::ParamValue&) { ++visited; });
    EXPECT_EQ(visited, 0);
}

} // namespace
