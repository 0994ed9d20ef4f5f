// The texture stages in a frame as a host renders it: which stages run, where
// the chain ends, and broken source pixels that must not spread.

#include "plugin/PluginFixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

extern "C" int OfxGetNumberOfPlugins(void);
extern "C" OfxPlugin* OfxGetPlugin(int nth);

namespace {

using Settings = std::vector<std::pair<std::string, ofxhost::ParamValue>>;

constexpr int kWidth = 24, kHeight = 16;

class TextureChainTest : public plugintest::PluginTest {
protected:
    ofxhost::Instance* instance = nullptr;

    void SetUp() override {
        host = std::make_unique<ofxhost::Host>();
        ASSERT_TRUE(host->loadLinked(TESSALINE_BUNDLE_DIR, {&OfxGetNumberOfPlugins, &OfxGetPlugin}).ok());
        instance = &host->createInstance();
    }

    /// An ACEScct frame with highlights, shadows and colour, alpha 1.
    static ofxhost::ImageBuffer frame() {
        ofxhost::ImageBuffer image(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                float* p = image.pixel(x, y);
                const bool highlight = (x % 7 == 3) && (y % 5 == 2);
                p[0] = highlight ? 1.2f : 0.25f + 0.02f * x;
                p[1] = highlight ? 1.1f : 0.3f + 0.025f * y;
                p[2] = highlight ? 1.0f : 0.55f - 0.01f * x;
                p[3] = 1.f;
            }
        return image;
    }

    /// Renders `source` with `settings` applied on top of the current values.
    ofxhost::ImageBuffer render(const Settings& settings, ofxhost::ImageBuffer source = frame(),
                                ofxhost::RenderRequest request = {}) {
        for (const auto& [name, value] : settings) instance->setParam(name, value);
        instance->setSourceImage(std::move(source));
        EXPECT_EQ(instance->render(request).status, kOfxStatOK);
        return instance->outputImage();
    }

    static bool same(const ofxhost::ImageBuffer& a, const ofxhost::ImageBuffer& b) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 4; ++c)
                    if (a.pixel(x, y)[c] != b.pixel(x, y)[c]) return false;
        return true;
    }
};

const Settings kEqualizer{{"freqSep_enabled", true}, {"freqSep_gain1_1", 2.0}, {"freqSep_gain1_16", -1.5}};
const Settings kHalationShown{{"halation_enabled", true}, {"halation_showSelection", true}};

TEST_F(TextureChainTest, EachModuleChangesTheFrame) {
    const ofxhost::ImageBuffer plain = render({});
    for (const auto& module : {"diffusion", "halation", "freqSep"}) {
        SCOPED_TRACE(module);
        Settings on{{std::string(module) + "_enabled", true}};
        if (std::string(module) == "freqSep") on = kEqualizer;
        EXPECT_FALSE(same(render(on), plain));
        Settings off{{std::string(module) + "_enabled", false}};
        EXPECT_TRUE(same(render(off), plain));
    }
}

TEST_F(TextureChainTest, CpuRendersEqualGpuRenders) {
    // A host without CUDA gets the same frame from the same stages.
    ofxhost::RenderRequest cpu;
    cpu.path = ofxhost::RenderPath::Cpu;
    for (const Settings& look :
         {Settings{{"diffusion_enabled", true}}, Settings{{"halation_enabled", true}}, kEqualizer,
          Settings{{"globalSettings_roiEnabled", true}, {"globalSettings_roi", 7}}}) {
        const ofxhost::ImageBuffer gpu = render(look);
        EXPECT_TRUE(same(render({}, frame(), cpu), gpu)) << look.front().first;
    }
}

TEST_F(TextureChainTest, HalationSelectionEndsTheChainBeforeTheEqualizer) {
    const ofxhost::ImageBuffer selectionAlone = render(kHalationShown);
    EXPECT_TRUE(same(render(kEqualizer), selectionAlone));
}

TEST_F(TextureChainTest, PreviewsAndThumbnailsSkipTheTextureStages) {
    const ofxhost::ImageBuffer plain = render({});
    render({{"diffusion_enabled", true}, {"halation_enabled", true}});
    ofxhost::RenderRequest preview;
    preview.renderScale = {0.5, 0.5};
    EXPECT_TRUE(same(render({}, frame(), preview), plain));
    ofxhost::RenderRequest thumbnail;
    thumbnail.thumbnailArgument = true;
    EXPECT_TRUE(same(render({}, frame(), thumbnail), plain));
}

TEST_F(TextureChainTest, BrokenSourcePixelsStayPutAndDoNotSpread) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    ofxhost::ImageBuffer source = frame();
    float* nan = source.pixel(5, 5);
    nan[0] = nan[1] = nan[2] = kNaN;
    float* inf = source.pixel(15, 9);
    inf[0] = kInf;
    inf[1] = -kInf;
    const ofxhost::ImageBuffer out = render(
        {{"diffusion_enabled", true}, {"halation_enabled", true}, {"freqSep_enabled", true}, {"freqSep_gain1_1", 1.0}},
        source);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c) {
                const float v = out.pixel(x, y)[c], s = source.pixel(x, y)[c];
                if (std::isfinite(s))
                    ASSERT_TRUE(std::isfinite(v)) << x << "," << y << " channel " << c;
                else
                    ASSERT_TRUE(std::isnan(s) ? std::isnan(v) : v == s) << x << "," << y << " channel " << c;
            }
}

} // namespace
