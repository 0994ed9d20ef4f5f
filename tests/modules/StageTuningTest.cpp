// The radii and sizes each module's stage tunes its filters for, and when it
// retunes them.

#include "common/GPU/Filters/SpatialFilterPool.h"
#include "modules/diffusion/DiffusionStage.h"
#include "modules/freqSep/FreqSepStage.h"
#include "modules/grain/GrainStage.h"
#include "modules/halation/HalationStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace PAVO;

TEST(StageTuning, RadiiFollowTheSettingsAndTheResolutionFactor) {
    DiffusionSettings d{};
    d.radius = 2.f;
    d.radiusGrowth = 1.5f;
    const auto diffusion = diffusionSigmas(d, 2.f);
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(diffusion[i], 2.f * std::pow(1.5f, float(i)) * 2.f) << i;

    freqSepModuleSettings f{};
    f.threshold = 3.f;
    f.blur1_1 = 1.f, f.blur1_2 = 2.f, f.blur1_4 = 4.f, f.blur1_8 = 8.f, f.blur1_16 = 16.f, f.blur1_32 = 32.f;
    // Blur 0 is the coarsest band (blur1_32), blur 5 the finest (blur1_1).
    const auto bands = freqSepSigmas(f, 0.5f);
    const float expected[] = {48.f, 24.f, 12.f, 6.f, 3.f, 1.5f};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(bands[i], expected[i]) << i;

    HalationSettings h{};
    h.spatialStrength = 2.f;
    const auto halation = halationSigmas(h, 4.f);
    EXPECT_FLOAT_EQ(halation[0], 8.f);
    EXPECT_FLOAT_EQ(halation[1], 3.04f);

    GrainSettings g{};
    g.layerBlur0 = 0.5f, g.layerBlur1 = 1.f, g.layerBlur2 = 2.f;
    g.spatialGlobalOffset = 1.5f; // layers ignore the resolution factor
    const auto layers = grainLayerSigmas(g);
    EXPECT_FLOAT_EQ(layers[0], 0.75f);
    EXPECT_FLOAT_EQ(layers[2], 3.f);
    g.edgeBlur = 1.25f;
    EXPECT_FLOAT_EQ(grainMaskSigma(g, 2.f), 2.5f);
    g.size = 1.5f, g.anamorphicCoeff = 2.f, g.separationStrength = 0.5f;
    const auto scales = grainResampleScales(g, grainGrid(g, 2.f, 1920, 1080, {32768, 32768}).scale);
    EXPECT_FLOAT_EQ(scales[0].x, 6.f);
    EXPECT_FLOAT_EQ(scales[0].y, 3.f);
    EXPECT_FLOAT_EQ(scales[1].x, 3.f);
    EXPECT_FLOAT_EQ(scales[1].y, 1.5f);
}

TEST(StageTuning, GrainGridGrowsWhenTheGrainScaleIsBelowOne) {
    GrainSettings g{};
    struct Case {
        float size, factor;
        int width, height;
        float scale;
    };
    for (const Case& c :
         {Case{1.0f, 1.0f, 1920, 1080, 1.f}, Case{2.0f, 1.0f, 1920, 1080, 2.f}, Case{0.5f, 1.0f, 3840, 2160, 0.5f},
          Case{0.5f, 2.0f, 1920, 1080, 1.f}, Case{0.8f, 1.0f, 2400, 1350, 0.8f}}) {
        g.size = c.size;
        const GrainGrid grid = grainGrid(g, c.factor, 1920, 1080, {32768, 32768});
        EXPECT_EQ(grid.width, c.width) << c.size << " x " << c.factor;
        EXPECT_EQ(grid.height, c.height) << c.size << " x " << c.factor;
        EXPECT_FLOAT_EQ(grid.scale, c.scale) << c.size << " x " << c.factor;
    }
}

TEST(StageTuning, GrainGridStaysWithinWhatTheDeviceHolds) {
    // The smallest grain scale, 0.5 × 0.6, on the largest frame: 54613 cells a
    // side would exceed the device's largest image. The grid is made as large
    // as the device holds, at the scale that covers the picture with it.
    GrainSettings g{};
    g.size = 0.5f;
    struct Case {
        int width, height;
        GrainGridLimit limit;
        int gridWidth, gridHeight;
        float scale;
    };
    for (const Case& c :
         {Case{16384, 16384, {32768, 32768}, 32768, 32768, 0.5f}, Case{16384, 8192, {32768, 32768}, 32768, 16384, 0.5f},
          Case{3000, 4000, {8000, 10000}, 7500, 10000, 0.4f},
          // Single-precision division: 1920 / 0.3f rounds to just below 6400.
          Case{1920, 1080, {32768, 32768}, 6399, 3599, 0.3f}}) {
        const GrainGrid grid = grainGrid(g, 0.6f, c.width, c.height, c.limit);
        EXPECT_EQ(grid.width, c.gridWidth) << c.width << "x" << c.height;
        EXPECT_EQ(grid.height, c.gridHeight) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(grid.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_LE(grid.width, c.limit.width);
        EXPECT_LE(grid.height, c.limit.height);
    }
    // The CPU runtime's own limit is that of a current GPU.
    const GrainGridLimit limit = grainGridLimit(0);
    EXPECT_EQ(limit.width, 32768);
    EXPECT_EQ(limit.height, 32768);
}

/// A halation stage whose blurs' radii the test reads.
struct ProbedHalation : HalationStage {
    float sigma(size_t blur) const { return blurs_[blur].sigma(); }
};

TEST(StageTuning, AStageThatWasOffIsRetunedWhenItRunsAgain) {
    SpatialFilterPool pool{0};
    const auto setup = [&](float factor) { return StageSetup{0, pool, 64, 32, factor}; };
    HalationSettings h{};
    h.spatialStrength = 1.f;
    ProbedHalation stage;
    stage.allocate(setup(1.f), h);
    EXPECT_FLOAT_EQ(stage.sigma(0), 1.f);
    EXPECT_FLOAT_EQ(stage.sigma(1), 0.76f);
    // While the module was off the factor went to 2 and its spread to 3: its
    // blurs were left alone, so both show when it is prepared again.
    h.spatialStrength = 3.f;
    stage.prepare(setup(2.f), h);
    EXPECT_FLOAT_EQ(stage.sigma(0), 6.f);
    EXPECT_FLOAT_EQ(stage.sigma(1), 1.52f);
    // Inputs that do not shape the blurs leave them as they are.
    h.blend = 0.25f;
    stage.prepare(setup(2.f), h);
    EXPECT_FLOAT_EQ(stage.sigma(0), 6.f);
    stage.release();
}

TEST(StageTuning, GrainFiltersAreTunedForTheirRadiiAndScalesOnly) {
    GrainSettings g{};
    g.layerBlur0 = 0.5f, g.layerBlur1 = 1.f, g.layerBlur2 = 2.f;
    g.spatialGlobalOffset = 1.f, g.edgeBlur = 1.f, g.anamorphicCoeff = 1.f, g.separationStrength = 1.f;
    const GrainTuning tuned = grainTuning(g, 1.f, 1.f);
    GrainSettings louder = g;
    louder.blend = 3.f;
    EXPECT_TRUE(grainTuning(louder, 1.f, 1.f) == tuned);
    GrainSettings squeezed = g;
    squeezed.anamorphicCoeff = 2.f;
    EXPECT_FALSE(grainTuning(squeezed, 1.f, 1.f) == tuned);
    EXPECT_FALSE(grainTuning(g, 2.f, 1.f) == tuned); // the mask blur follows the factor
    EXPECT_FALSE(grainTuning(g, 1.f, 2.f) == tuned); // the resampling follows the grid
}

} // namespace
