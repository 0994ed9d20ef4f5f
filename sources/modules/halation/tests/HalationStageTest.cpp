// The halation stage on a small frame against the plain calculation of its
// steps, and its invariants.

#include "Defaults.h"
#include "modules/StageHarness.h"

#include "modules/halation/HalationKernels.h"
#include "modules/halation/HalationStage.h"

namespace {

using namespace stage_test;
using PAVO::HalationSettings;
using PAVO::StageOutcome;

using texture_defaults::halation;

/// HSV → RGB as the colour model defines it, hue in degrees.
Colour hsv(double degrees, double s, double v) {
    const double c = v * s, h = degrees / 60.0, x = c * (1 - std::abs(std::fmod(h, 2.0) - 1)), m = v - c;
    const int sector = int(h);
    const Colour table[6] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    const Colour& t = table[sector % 6];
    return {t[0] + m, t[1] + m, t[2] + m};
}

/// The halation of `in` (ACEScct) step by step, in double precision.
Image expectedHalation(const Image& in, const HalationSettings& h, double factor) {
    const double p = 0.414 + 0.057 * h.highlightSeparation, k = 0.057 * h.highlightSepBoost;
    double turns = double(h.deltaHue) + 0.122 + double(h.hueFine);
    if (turns < 0) turns += 1;
    const Colour tint = hsv(360.0 * std::fmod(turns, 1.0), h.deltaSat, h.deltaBrightness);
    const Image linear = in.map([&](double y) { return decode(boost(y, p, k)); });
    const Image blurred = blur(linear, h.spatialStrength * factor);
    Image halo = linear;
    for (size_t i = 0; i < halo.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = std::max(0.0, blurred.pixels[i][c] - linear.pixels[i][c]);
            const double protect = h.midtonesProtect;
            if (protect < 0.00001) {
                halo.pixels[i][c] = d;
                continue;
            }
            const double l = std::log(d), t = 60 * protect * l;
            const double softplus = std::max(0.0, t) + std::log1p(std::exp(-std::abs(t)));
            halo.pixels[i][c] = std::exp((1 + protect) * l - softplus / 60);
        }
    const Image soft = blur(halo, 0.76 * factor);
    Image out = in;
    for (size_t i = 0; i < out.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const double held = std::max(halo.pixels[i][c], soft.pixels[i][c]);
            const double q = h.blend * std::max(0.0, decode(tint[c] * encode(held)));
            const double o = h.showSelection ? q : linear.pixels[i][c] + q;
            out.pixels[i][c] = unboost(encode(o), p, k);
        }
    return out;
}

TEST(HalationStage, DefaultTintIsTheSpecifiedOrange) {
    // HSV(43.92°, 0.418, 0.806): C = 0.336908, X = 0.732 C, m = 0.469092.
    const PAVO::Rgb t = PAVO::halationTint(0.f, 0.f, 0.418f, 0.806f);
    EXPECT_NEAR(PAVO::red(t), 0.806, 1e-6);
    EXPECT_NEAR(PAVO::green(t), 0.715708656, 1e-6);
    EXPECT_NEAR(PAVO::blue(t), 0.469092, 1e-6);
}

TEST(HalationStage, WholeStageFollowsItsSteps) {
    struct Case {
        const char* name;
        HalationSettings settings;
        float factor;
    };
    HalationSettings unshaped = halation();
    unshaped.midtonesProtect = 0.f;
    unshaped.blend = 0.6f;
    unshaped.deltaHue = -0.3f; // a negative hue wraps round
    unshaped.hueFine = 0.01f;
    HalationSettings wide = halation();
    wide.spatialStrength = 1.3f;
    wide.highlightSeparation = 3.f;
    wide.highlightSepBoost = 6.f;
    HalationSettings selection = halation();
    selection.showSelection = true;
    for (const Case& c : {Case{"defaults", halation(), 1.f}, Case{"unshaped", unshaped, 1.f},
                          Case{"low pivot, factor 2", wide, 2.f}, Case{"selection", selection, 1.f}}) {
        SCOPED_TRACE(c.name);
        StageHarness frame(9, 7);
        frame.setWorking(testFrame());
        PAVO::HalationStage stage;
        const StageOutcome outcome = frame.run(stage, c.settings, c.factor);
        EXPECT_EQ(outcome, c.settings.showSelection ? StageOutcome::EndChain : StageOutcome::Continue);
        frame.expectWorking(expectedHalation(testFrame(), c.settings, c.factor), 2e-5);
    }
}

TEST(HalationStage, LeavesTheFrameAsItWasWhereNoHaloForms) {
    struct Case {
        const char* name;
        Image frame;
        HalationSettings settings;
    };
    HalationSettings noBlend = halation();
    noBlend.blend = 0.f;
    HalationSettings noBoost = noBlend;
    noBoost.highlightSepBoost = 0.f;
    const Image uniform(9, 7, [](int, int) { return Colour{1.1, 0.6, 0.3}; });
    for (const Case& c : {Case{"uniform frame", uniform, halation()}, Case{"blend 0", testFrame(), noBlend},
                          Case{"blend 0, boost 0", testFrame(), noBoost}}) {
        SCOPED_TRACE(c.name);
        StageHarness frame(9, 7);
        frame.setWorking(c.frame);
        PAVO::HalationStage stage;
        frame.run(stage, c.settings);
        frame.expectWorking(c.frame, 1e-5);
    }
}

} // namespace
