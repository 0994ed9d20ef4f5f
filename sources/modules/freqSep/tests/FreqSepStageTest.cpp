// The spatial equalizer stage on a small frame against the plain calculation
// of its zones, its invariants and the zone display.

#include "modules/StageHarness.h"

#include "modules/freqSep/FreqSepStage.h"

namespace {

using namespace stage_test;
using PAVO::freqSepModuleSettings;
using PAVO::StageOutcome;

/// Small blurs, so that the naive reference blur applies: σ = 0.5 × blur.
freqSepModuleSettings equalizer() {
    freqSepModuleSettings f{};
    f.enabled = true;
    f.threshold = 0.5f;
    f.blur1_32 = 2.f, f.blur1_16 = 1.6f, f.blur1_8 = 1.2f, f.blur1_4 = 0.8f, f.blur1_2 = 0.6f, f.blur1_1 = 0.4f;
    f.showZoneInt = 1;
    f.toneSelectVal = 20.f;
    return f;
}

double signedPower(double v, double e) { return v < 0 ? -std::pow(-v, e) : std::pow(v, e); }

/// A zone shaped by gain g (power e), channels and luma blended by `luma`.
Colour shape(const Colour& a, double gain, double e, double luma) {
    const double m = gain / 2 + 1;
    const double y = (a[0] + a[1] + a[2]) / 3, c1 = a[0] / 2 - a[1] / 4 - a[2] / 4;
    const double c2 = (a[1] - a[2]) * 1.7320508 / 4, yp = signedPower(m * y, e);
    const Colour l{yp + 1.333 * c1, yp - 0.666 * c1 + 1.154 * c2, yp - 0.666 * c1 - 1.154 * c2};
    Colour out;
    for (int c = 0; c < 3; ++c) {
        const double channel = signedPower(m * a[c], e);
        out[c] = channel + luma * (l[c] - channel);
    }
    return out;
}

struct Zones {
    Image base;
    std::vector<Image> bands; ///< zone 6 … zone 2
    Image finest;             ///< zone 1
};

Zones split(const Image& in, const freqSepModuleSettings& f) {
    const double t = f.threshold;
    const double blurs[6] = {f.blur1_32, f.blur1_16, f.blur1_8, f.blur1_4, f.blur1_2, f.blur1_1};
    Zones z{blur(in, t * blurs[0]), {}, in};
    for (size_t i = 0; i < in.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) z.finest.pixels[i][c] = in.pixels[i][c] - z.base.pixels[i][c];
    for (int step = 1; step <= 5; ++step) {
        z.bands.push_back(blur(z.finest, t * blurs[step]));
        for (size_t i = 0; i < in.pixels.size(); ++i)
            for (int c = 0; c < 3; ++c) z.finest.pixels[i][c] -= z.bands.back().pixels[i][c];
    }
    return z;
}

Image expectedEqualizer(const Image& in, const freqSepModuleSettings& f) {
    const Zones z = split(in, f);
    const double gains[5] = {f.gain1_32, f.gain1_16, f.gain1_8, f.gain1_4, f.gain1_2};
    Image out = z.base;
    for (size_t i = 0; i < in.pixels.size(); ++i) {
        for (int step = 0; step < 5; ++step) {
            const double power = step >= 2 ? 1 / (1 + gains[step] / 10) : 1;
            const Colour s = shape(z.bands[step].pixels[i], gains[step], power, f.lumaBlend);
            for (int c = 0; c < 3; ++c) out.pixels[i][c] += s[c];
        }
        const Colour s = shape(z.finest.pixels[i], f.gain1_1, 1, f.lumaBlend);
        for (int c = 0; c < 3; ++c) out.pixels[i][c] += s[c];
        if (!f.toneSelectBool) continue;
        const Colour& a = in.pixels[i];
        const double d = 0.2722287 * a[0] + 0.6740818 * a[1] + 0.0536895 * a[2] - 0.414;
        const double weight = std::clamp(std::exp(-f.toneSelectVal * d * d), 0.0, 1.0);
        for (int c = 0; c < 3; ++c) out.pixels[i][c] = a[c] + weight * (out.pixels[i][c] - a[c]);
    }
    return out;
}

TEST(FreqSepStage, WholeStageFollowsItsZones) {
    freqSepModuleSettings shaped = equalizer();
    shaped.gain1_1 = 1.5f, shaped.gain1_2 = -0.7f, shaped.gain1_4 = 0.9f, shaped.gain1_8 = -0.4f;
    shaped.gain1_16 = 1.2f, shaped.gain1_32 = -1.1f, shaped.lumaBlend = 0.5f;
    freqSepModuleSettings toned = shaped;
    toned.toneSelectBool = true;
    freqSepModuleSettings lumaOnly = shaped;
    lumaOnly.lumaBlend = 1.f;
    for (const auto& [name, settings] :
         {std::pair{"channels and luma", shaped}, std::pair{"midtones", toned}, std::pair{"luma only", lumaOnly}}) {
        SCOPED_TRACE(name);
        StageHarness frame(9, 7);
        frame.setWorking(testFrame());
        PAVO::FreqSepStage stage;
        EXPECT_EQ(frame.run(stage, settings), StageOutcome::Continue);
        frame.expectWorking(expectedEqualizer(testFrame(), settings), 2e-5);
    }
}

TEST(FreqSepStage, GainsAtZeroGiveBackTheFrameAndMinusTwoRemovesAZone) {
    StageHarness frame(9, 7);
    frame.setWorking(testFrame());
    PAVO::FreqSepStage stage;
    frame.run(stage, equalizer());
    frame.expectWorking(testFrame(), 2e-6);

    // Zone 6 removed: the frame less blur 1 of (frame − blur 0).
    freqSepModuleSettings withoutCoarsest = equalizer();
    withoutCoarsest.gain1_32 = -2.f;
    const Image in = testFrame();
    const Image base = blur(in, 0.5 * 2.0);
    Image residual = in;
    for (size_t i = 0; i < in.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) residual.pixels[i][c] -= base.pixels[i][c];
    const Image zone6 = blur(residual, 0.5 * 1.6);
    Image expected = in;
    for (size_t i = 0; i < in.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) expected.pixels[i][c] -= zone6.pixels[i][c];
    StageHarness second(9, 7);
    second.setWorking(in);
    PAVO::FreqSepStage other;
    second.run(other, withoutCoarsest);
    second.expectWorking(expected, 2e-6);
}

TEST(FreqSepStage, ShowZoneDisplaysTenTimesTheZoneAndEndsTheChain) {
    const Zones z = split(testFrame(), equalizer());
    for (int zone = 1; zone <= 6; ++zone) {
        SCOPED_TRACE(zone);
        freqSepModuleSettings f = equalizer();
        f.showZone = true;
        f.showZoneInt = zone;
        f.toneSelectBool = true; // ignored while a zone is shown
        StageHarness frame(9, 7);
        frame.setWorking(testFrame());
        PAVO::FreqSepStage stage;
        EXPECT_EQ(frame.run(stage, f), StageOutcome::EndChain);
        const Image& shown = zone == 1 ? z.finest : z.bands[6 - zone];
        frame.expectWorking(shown.map([](double v) { return 10 * v; }), 2e-5);
    }
    // Any other zone number shows nothing.
    freqSepModuleSettings none = equalizer();
    none.showZone = true;
    none.showZoneInt = 0;
    StageHarness frame(9, 7);
    frame.setWorking(testFrame());
    PAVO::FreqSepStage stage;
    EXPECT_EQ(frame.run(stage, none), StageOutcome::Continue);
}

} // namespace
