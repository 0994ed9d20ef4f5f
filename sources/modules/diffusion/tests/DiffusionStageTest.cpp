// The diffusion stage on a small frame against the plain calculation of its
// steps, its invariants and the colour temperature of its glow.

#include "modules/StageHarness.h"

#include "modules/diffusion/DiffusionKernels.h"
#include "modules/diffusion/DiffusionStage.h"

namespace {

using namespace stage_test;
using PAVO::DiffusionSettings;

/// The settings of "halo vs flare" h with the module's derived values.
DiffusionSettings diffusion(float radius, float strength, float haloVsFlare) {
    DiffusionSettings d{};
    d.enabled = true;
    d.radius = radius;
    d.strength = strength;
    d.haloVsFlare = haloVsFlare;
    d.radiusGrowth = std::pow(haloVsFlare, 1.8073549f) * 2.8f + 1.2f;
    d.levelFalloff = std::pow(1.f - haloVsFlare, 1.4150375f) * 1.6f + 1.4f;
    d.highlightSeparation = 8.f;
    d.highlightSepBoost = 5.f;
    d.saturationBoost = 1.f;
    return d;
}

/// Diffusion without enhancements, step by step in double precision.
Image expectedDiffusion(const Image& in, const DiffusionSettings& d, double factor) {
    const Image linear = in.map(decode);
    Image previous = linear, blend = linear, maximum = linear;
    for (int j = 0; j < 7; ++j) {
        const Image level = blur(previous, d.radius * std::pow(double(d.radiusGrowth), j) * factor);
        const double weight = 0.142 / std::pow(double(d.levelFalloff), j);
        for (size_t i = 0; i < level.pixels.size(); ++i)
            for (int c = 0; c < 3; ++c) {
                const double m = blend.pixels[i][c] + weight * (level.pixels[i][c] - blend.pixels[i][c]);
                blend.pixels[i][c] = m;
                maximum.pixels[i][c] = std::max(maximum.pixels[i][c], m);
            }
        previous = level;
    }
    Image out = in;
    for (size_t i = 0; i < out.pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            const double a = linear.pixels[i][c];
            out.pixels[i][c] = encode(a + d.strength * (std::max(maximum.pixels[i][c], a) - a));
        }
    return out;
}

TEST(DiffusionStage, WholeStageFollowsItsSteps) {
    struct Case {
        const char* name;
        DiffusionSettings settings;
        float factor;
    };
    for (const Case& c :
         {Case{"tight halo", diffusion(0.8f, 1.f, 0.f), 1.f}, Case{"wider flare", diffusion(0.8f, 0.6f, 0.3f), 1.f},
          Case{"factor 1.5", diffusion(0.5f, 0.8f, 0.2f), 1.5f}}) {
        SCOPED_TRACE(c.name);
        StageHarness frame(9, 7);
        frame.setWorking(testFrame());
        PAVO::DiffusionStage stage;
        EXPECT_EQ(frame.run(stage, c.settings, c.factor), PAVO::StageOutcome::Continue);
        frame.expectWorking(expectedDiffusion(testFrame(), c.settings, c.factor), 2e-5);
    }
}

TEST(DiffusionStage, LeavesTheFrameAsItWasWithoutGlow) {
    DiffusionSettings noStrength = diffusion(3.f, 0.f, 0.5f);
    DiffusionSettings plainEnhance = diffusion(3.f, 0.f, 0.5f);
    plainEnhance.enhanceEnabled = true;
    plainEnhance.highlightSepBoost = 0.f;
    const Image uniform(9, 7, [](int, int) { return Colour{0.9, 0.45, 0.2}; });
    struct Case {
        const char* name;
        Image frame;
        DiffusionSettings settings;
        double tolerance;
    };
    // The enhancement's saturation model runs through trigonometry in single
    // precision and comes back within a few code values of 10^-5.
    for (const Case& c : {Case{"strength 0", testFrame(), noStrength, 1e-5},
                          Case{"uniform frame", uniform, diffusion(3.f, 1.f, 0.5f), 1e-5},
                          Case{"plain enhancement, strength 0", testFrame(), plainEnhance, 5e-5}}) {
        SCOPED_TRACE(c.name);
        StageHarness frame(9, 7);
        frame.setWorking(c.frame);
        PAVO::DiffusionStage stage;
        frame.run(stage, c.settings);
        frame.expectWorking(c.frame, c.tolerance);
    }
}

TEST(DiffusionStage, HaloVsFlareSpacesAndWeighsTheLevels) {
    // h = 0: σ_j = 1.2^j × radius, weights 0.142 / 3^j; h = 1: 4^j and 1.4^j.
    for (const auto& [h, growth, falloff] : {std::tuple{0.f, 1.2, 3.0}, std::tuple{1.f, 4.0, 1.4}}) {
        const DiffusionSettings d = diffusion(2.f, 1.f, h);
        const auto sigmas = PAVO::diffusionSigmas(d, 1.f);
        const auto weights = PAVO::diffusionWeights(d);
        for (int j = 0; j < 7; ++j) {
            EXPECT_NEAR(sigmas[j], 2.0 * std::pow(growth, j), 2e-6 * sigmas[j]) << h << " level " << j;
            EXPECT_NEAR(weights[j], 0.142 / std::pow(falloff, j), 1e-7) << h << " level " << j;
        }
    }
}

TEST(DiffusionColourTemperature, FollowsTheDaylightLocus) {
    // 10^6 / (150 + 153.846) = 3291.1 K, on the lower branch of the locus.
    const PAVO::DaylightWhite warm = PAVO::daylightWhite(150.f);
    EXPECT_NEAR(warm.kelvin, 3291.1, 0.1);
    const double t = 1.000556 * warm.kelvin;
    const double x = -4.607e9 / (t * t * t) + 2.9678e6 / (t * t) + 99.11 / t + 0.244063;
    EXPECT_NEAR(warm.x, x, 1e-12);
    EXPECT_NEAR(warm.y, -3 * x * x + 2.87 * x - 0.275, 1e-12);
    // Below −153.846 the temperature is negative and takes the same branch.
    EXPECT_LT(PAVO::daylightWhite(-200.f).kelvin, 0.0);
    // −100 gives 18 572 K, above 7000 K: the upper branch.
    const PAVO::DaylightWhite cool = PAVO::daylightWhite(-100.f);
    const double tc = 1.000556 * cool.kelvin;
    EXPECT_NEAR(cool.x, -2.0064e9 / (tc * tc * tc) + 1.9018e6 / (tc * tc) + 247.48 / tc + 0.23704, 1e-12);
}

TEST(DiffusionColourTemperature, AdaptedGlowAddsNoNegativeLight) {
    // At +150 a green glow adapted towards warm white has a negative channel:
    // the glow keeps it at 0, so the result never falls below the frame.
    const PAVO::Mat3 warm = PAVO::colourTemperatureMatrix(150.f);
    const PAVO::Rgb shifted = PAVO::applyMatrix(warm, PAVO::makeRgb(0.f, 0.8f, 0.f));
    ASSERT_LT(std::min(PAVO::red(shifted), PAVO::blue(shifted)), 0.f);

    const PAVO::GlowEnhancement enhancement{warm, 1.f, {}};
    const PAVO::Rgb frame = PAVO::makeRgb(0.1f, 0.1f, 0.1f);
    const PAVO::Rgb plainGlow = PAVO::enhancedGlow<true>(frame, frame, 1.f, enhancement); // no glow
    const PAVO::Rgb greenGlow = PAVO::enhancedGlow<true>(frame, PAVO::makeRgb(0.1f, 0.9f, 0.1f), 1.f, enhancement);
    const float4 plain = PAVO::withAlpha(plainGlow, 1.f), green = PAVO::withAlpha(greenGlow, 1.f);
    EXPECT_GE(green.x, plain.x);
    EXPECT_GE(green.z, plain.z);
    EXPECT_NEAR(green.y - plain.y, PAVO::green(shifted), 1e-6);
}

} // namespace

namespace {

/// The saturation model written from its definition, in double precision.
Colour shapedSaturation(const Colour& c, double e) {
    const double pi = std::acos(-1.0);
    const double r = c[0], g = c[1], b = c[2];
    double a1 = std::sqrt(2.0 / 3.0) * r - std::sqrt(1.0 / 6.0) * (g + b), a2 = std::sqrt(0.5) * (g - b);
    const double l = (r + g + b) / std::sqrt(3.0);
    const double largest = std::max({r, g, b});
    if (std::abs(a1) < 1e-6 * largest) a1 = 0;
    if (std::abs(a2) < 1e-6 * largest) a2 = 0;
    double h = std::atan2(a2, a1);
    if (h < 0) h += 2 * pi;
    const double theta = std::atan2(std::hypot(a1, a2), l), radius = std::sqrt(a1 * a1 + a2 * a2 + l * l);
    // Corners of the cube from red (1, 0, 0) round to magenta (1, 0, 1), in (a1, a2, L).
    const Colour rgbCorners[7] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    const auto rotate = [](const Colour& k) {
        return Colour{std::sqrt(2.0 / 3.0) * k[0] - std::sqrt(1.0 / 6.0) * (k[1] + k[2]),
                      std::sqrt(0.5) * (k[1] - k[2]), (k[0] + k[1] + k[2]) / std::sqrt(3.0)};
    };
    const int sector = std::min(5, int(std::floor(6 * h / (2 * pi))));
    const Colour p = rotate(rgbCorners[sector]), q = rotate(rgbCorners[sector + 1]);
    const double t = std::clamp((p[0] * std::sin(h) - p[1] * std::cos(h)) /
                                    ((q[1] - p[1]) * std::cos(h) - (q[0] - p[0]) * std::sin(h)),
                                0.0, 1.0);
    const Colour edge{p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2])};
    const double edgeLength = std::sqrt(edge[0] * edge[0] + edge[1] * edge[1] + edge[2] * edge[2]);
    const double thetaMax = std::acos(edge[2] / edgeLength); // angle to the grey axis
    const auto curve = [](double s) {
        return s < 0 ? 6.569175 * s
                     : (s <= 0.99686 ? std::log(1 + 20 * s) / std::log(21.0) : 0.31375614 * s + 0.68624532);
    };
    const auto inverse = [](double v) {
        return v < 0 ? v / 6.569175 : (v <= 0.9990163 ? (std::pow(21.0, v) - 1) / 20 : 3.1871889 * v - 2.187171);
    };
    const double f = curve(std::max(0.0, theta) / thetaMax);
    const double angle = inverse(std::copysign(std::pow(std::abs(f), e), f)) * thetaMax;
    const double n1 = radius * std::sin(angle) * std::cos(h), n2 = radius * std::sin(angle) * std::sin(h),
                 nl = radius * std::cos(angle);
    return {std::sqrt(2.0 / 3.0) * n1 + nl / std::sqrt(3.0),
            -std::sqrt(1.0 / 6.0) * n1 + std::sqrt(0.5) * n2 + nl / std::sqrt(3.0),
            -std::sqrt(1.0 / 6.0) * n1 - std::sqrt(0.5) * n2 + nl / std::sqrt(3.0)};
}

TEST(DiffusionSaturation, ShapesTheAngleFromGreyWithinTheCube) {
    const Colour colours[] = {{0.6, 0.4, 0.3},  {0.2, 0.5, 0.45}, {0.35, 0.3, 0.7},
                              {0.9, 0.88, 0.2}, {0.4, 0.4, 0.4},  {0.5, 0.1, 0.55}};
    for (const double e : {1.0, 0.6, 1.8})
        for (const Colour& c : colours) {
            const PAVO::Rgb got = PAVO::shapeSaturation(PAVO::makeRgb(float(c[0]), float(c[1]), float(c[2])), float(e));
            const Colour expected = shapedSaturation(c, e);
            EXPECT_NEAR(PAVO::red(got), expected[0], 2e-5)
                << "e " << e << " colour " << c[0] << "," << c[1] << "," << c[2];
            EXPECT_NEAR(PAVO::green(got), expected[1], 2e-5) << "e " << e;
            EXPECT_NEAR(PAVO::blue(got), expected[2], 2e-5) << "e " << e;
        }
}

} // namespace
