// The resolution factor a frame renders with: the conform factor, "auto" from
// the frame's height at full render scale, previews with textures scaled.

#include "modules/globalSettings/ResolutionFactor.h"

#include <gtest/gtest.h>

namespace {

using namespace PAVO;

GlobalSettings conform(float factor, bool fromHeight) {
    GlobalSettings g{};
    g.resolutionFactor = factor;
    g.resolutionFromHeight = fromHeight;
    return g;
}

TEST(ResolutionFactor, AutoIsTheFullScaleHeightOver1080FromAQuarterToEight) {
    struct Case {
        double height, renderScale;
        bool scaledPreview;
        float expected; // the factor of the frame height, as "HD / 2K" (1) or "UHD / 4K" (2) give it
    };
    for (const Case& c :
         {Case{1080, 1, false, 1.f}, Case{2160, 1, false, 2.f}, Case{4320, 1, false, 4.f}, Case{1080, 0.5, false, 2.f},
          Case{540, 0.25, false, 2.f}, Case{512, 1, false, float(512.0 / 1080.0)}, Case{270, 1, false, 0.25f},
          Case{100, 1, false, 0.25f}, Case{20000, 1, false, 8.f},
          // a preview with textures: the factor times the render scale
          Case{1080, 0.5, true, 1.f}, Case{540, 0.25, true, 0.5f}}) {
        EXPECT_EQ(frameResolutionFactor(conform(1.f, true), {c.height, c.renderScale, c.scaledPreview}), c.expected)
            << c.height << " pixels at render scale " << c.renderScale;
    }
}

TEST(ResolutionFactor, ChosenFactorsIgnoreTheHeightAndScaleOnlyInPreviewsWithTextures) {
    EXPECT_EQ(frameResolutionFactor(conform(2.f, false), {1080, 1, false}), 2.f);
    EXPECT_EQ(frameResolutionFactor(conform(2.f, false), {540, 0.5, false}), 2.f);
    EXPECT_EQ(frameResolutionFactor(conform(2.f, false), {540, 0.5, true}), 1.f);
    // A reduced preview at render scale 1 (FilmLight's) keeps the factor.
    EXPECT_EQ(frameResolutionFactor(conform(0.667f, false), {1080, 1, true}), 0.667f);
    // Without a frame "auto" keeps the HD factor the module gathered.
    EXPECT_EQ(frameResolutionFactor(conform(1.f, true), {0, 1, false}), 1.f);
}

} // namespace
