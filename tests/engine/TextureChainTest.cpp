// The texture stages in a frame as a host renders it: which stages run, where
// the chain ends, and broken source pixels that must not spread.

#include "TextureChainFixture.h"

#include "support/GpuPaths.h"

#include <cmath>
#include <limits>

namespace {

using chain_test::kHeight;
using chain_test::kWidth;
using chain_test::Settings;
using chain_test::TextureChainTest;

const Settings kEqualizer{{"freqSep_enabled", true}, {"freqSep_gain1_1", 2.0}, {"freqSep_gain1_16", -1.5}};
const Settings kHalationShown{{"halation_enabled", true}, {"halation_showSelection", true}};

TEST_F(TextureChainTest, EachModuleChangesTheFrame) {
    const ofxhost::ImageBuffer plain = render({});
    for (const auto& module : {"diffusion", "halation", "freqSep", "grain"}) {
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
    for (const Settings& look : {Settings{{"diffusion_enabled", true}}, Settings{{"halation_enabled", true}},
                                 kEqualizer, Settings{{"grain_enabled", true}},
                                 Settings{{"globalSettings_roiEnabled", true}, {"globalSettings_roi", 7}}}) {
        const ofxhost::ImageBuffer gpu = render(look);
        EXPECT_TRUE(testsupport::likeTheCpuPath(gpu, render({}, frame(), cpu))) << look.front().first;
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
    const ofxhost::ImageBuffer out = render({{"diffusion_enabled", true},
                                             {"halation_enabled", true},
                                             {"freqSep_enabled", true},
                                             {"freqSep_gain1_1", 1.0},
                                             {"grain_enabled", true},
                                             {"grain_grainEdgeBlend", -1.0}},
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
