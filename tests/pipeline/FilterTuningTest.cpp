// The radii and sizes each module's filters are tuned for, and when they are retuned.

#include "GPU/FilterTuning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace PAVO;

TEST(FilterTuning, RadiiFollowTheSettingsAndTheResolutionFactor) {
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
    EXPECT_FLOAT_EQ(halationSigma(h, 4.f), 8.f);
    EXPECT_FLOAT_EQ(halationSoftSigma(4.f), 3.04f);
}

TEST(FilterTuning, GrainBuffersGrowWhenTheGrainScaleIsBelowOne) {
    GrainSettings g{};
    struct Case {
        float size, factor;
        int width, height;
    };
    for (const Case& c : {Case{1.0f, 1.0f, 1920, 1080}, Case{2.0f, 1.0f, 1920, 1080}, Case{0.5f, 1.0f, 3840, 2160},
                          Case{0.5f, 2.0f, 1920, 1080}, Case{0.8f, 1.0f, 2400, 1350}}) {
        g.size = c.size;
        const GrainSize s = grainSize(g, c.factor, 1920, 1080);
        EXPECT_EQ(s.width, c.width) << c.size << " x " << c.factor;
        EXPECT_EQ(s.height, c.height) << c.size << " x " << c.factor;
    }
}

TEST(FilterTuning, AModuleThatWasOffIsRetunedWhenItRunsAgain) {
    Tuned<DiffusionSettings> tuned;
    DiffusionSettings d{};
    d.radius = 1.f;
    EXPECT_TRUE(tuned.stale(d, 1.f, &diffusionRadiiChanged)); // never tuned
    tuned = {d, 1.f, true};
    EXPECT_FALSE(tuned.stale(d, 1.f, &diffusionRadiiChanged));
    // While the module was off the factor went to 2 and its radius to 3: its
    // filters were left alone, so both show when it is switched on again.
    EXPECT_TRUE(tuned.stale(d, 2.f, &diffusionRadiiChanged));
    DiffusionSettings wider = d;
    wider.radius = 3.f;
    EXPECT_TRUE(tuned.stale(wider, 1.f, &diffusionRadiiChanged));
    // Inputs that do not shape the blur never retune it.
    DiffusionSettings stronger = d;
    stronger.strength = 0.9f;
    EXPECT_FALSE(tuned.stale(stronger, 1.f, &diffusionRadiiChanged));
}

} // namespace
