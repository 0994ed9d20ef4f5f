// The input and output kernels and the linearisation on the CPU runtime:
// transparency of the working encoding, round trips through every camera
// encoding, gamut compression, the source-alpha blend and non-finite pixels.

#include "engine/FrameHarness.h"
#include "modules/colorManagement/ColorReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace PAVO;
using kernel_test::colourSettings;
using kernel_test::Frame;
using kernel_test::samePixel;
namespace ref = colour_reference;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// Tracer pixels with awkward values mixed in: r = x + 10y, g = −r, b and alpha cycle.
void fillTracer(Frame& f) {
    const float blues[] = {-0.f, kInf, -kInf, kNaN, FLT_MAX, 1e-40f, 0.18f};
    const float alphas[] = {1.f, 0.f, 0.5f, -0.25f, 2.f};
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const int i = x + 10 * y;
            f.at(x, y) = make_float4(float(i), -float(i), blues[i % 7], alphas[i % 5]);
        }
}

TEST(ColourKernels, WorkingEncodingWithoutCompressionIsABitExactCopy) {
    const struct { int width, height; } sizes[] = {{1, 1}, {1, 7}, {7, 1}, {5, 3}, {33, 2}};
    for (const auto& size : sizes) {
        Frame f(size.width, size.height);
        fillTracer(f);
        const TessalineModulesSettings settings = colourSettings(0, false);
        f.init(settings);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                ASSERT_TRUE(samePixel(f.working(x, y), f.at(x, y))) << x << "," << y;
            }
        f.out(settings);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                ASSERT_TRUE(samePixel(f.out(x, y), f.at(x, y)))
                    << size.width << "x" << size.height << " at " << x << "," << y;
    }
}

/// Camera code values to carry through a round trip: both sides of the decode
/// break, the code values at the encode break, and a spread.
std::vector<float> roundTripValues(int choice) {
    const double code = ref::kBreaks[choice].code;
    const double atLinearBreak = ref::encode(choice, ref::kBreaks[choice].linear);
    std::vector<float> values{float(code - 1e-3),
                              float(code + 1e-3),
                              float(atLinearBreak - 1e-4),
                              float(atLinearBreak + 1e-4),
                              0.05f,
                              0.3f,
                              0.45f,
                              0.6f,
                              0.9f};
    if (choice == 6) values.insert(values.end(), {0.18f, 0.182f});
    return values;
}

TEST(ColourKernels, EveryCameraEncodingRoundTrips) {
    for (int choice = 1; choice < 8; ++choice) {
        const std::vector<float> values = roundTripValues(choice);
        const int n = int(values.size());
        // Row 0: greys; row 1: colours, each value with two mid-tone partners.
        Frame f(n, 2);
        for (int x = 0; x < n; ++x) {
            f.at(x, 0) = make_float4(values[x], values[x], values[x], 1.f);
            f.at(x, 1) = make_float4(values[x], 0.4f, 0.5f, 1.f);
        }
        const TessalineModulesSettings settings = colourSettings(choice, false);
        f.init(settings);
        f.out(settings);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < n; ++x) {
                const float4 s = f.at(x, y);
                SCOPED_TRACE(testing::Message()
                             << "choice " << choice << ", source (" << s.x << ", " << s.y << ", " << s.z << ")");
                ref::expectRgbNear(f.working(x, y), ref::cameraToWorking(choice, {s.x, s.y, s.z}, false), 2e-6);
                ref::expectRgbNear(f.out(x, y), {s.x, s.y, s.z}, 5e-6);
                EXPECT_EQ(f.out(x, y).w, 1.f);
            }
    }
}

/// The step in which the working image resolves linear light near black: two
/// float spacings of the ACEScct toe (code ≈ 0.0729, slope 10.54).
double workingBlackStep() {
    const float toe = 0.0729f;
    return 2.0 * (std::nextafter(toe, 1.f) - toe) / 10.5402374;
}

/// How far a round trip may move a code value v of a footage choice: 1e-5
/// relative, plus what the working image's step near black becomes in the
/// choice's signal at v (a curve steeper than linear near black, such as a
/// pure power, magnifies it).
double roundTripTolerance(int choice, double v) {
    const double light = std::abs(ref::decode(choice, v));
    return 1e-5 * std::abs(v) + ref::encode(choice, light + workingBlackStep()) - ref::encode(choice, light);
}

TEST(ColourKernels, EveryFootageEncodingRoundTrips) {
    const std::vector<float> linear{-0.5f, -0.18f, -0.01f, -1e-4f, 0.f, 1e-5f, 1e-4f, 0.003f,
                                    0.01f, 0.18f,  0.5f,   1.f,    2.f, 4.f,   8.f,   16.f};
    const std::vector<float> signals{-0.1f, -0.05f, -0.01f, -1e-3f, 0.f,   1e-3f, 0.01f, 0.04f, 0.0405f, 0.1f,
                                     0.2f,  0.38f,  0.5f,   0.51f,  0.75f, 0.9f,  1.f,   1.05f, 1.1f};
    for (int choice = kAcesCg; choice < kEncodingCount; ++choice) {
        const std::vector<float>& values = choice <= kLinearRec709 ? linear : signals;
        const int n = int(values.size());
        // Row 0: greys, compared as code values; row 1: colours (each value with
        // two partners), compared as the linear light they stand for, since the
        // gamut matrices mix the channels.
        Frame f(n, 2);
        for (int x = 0; x < n; ++x) {
            f.at(x, 0) = make_float4(values[x], values[x], values[x], 1.f);
            f.at(x, 1) = make_float4(values[x], values[(x + 5) % n], values[(x + 11) % n], 1.f);
        }
        const TessalineModulesSettings settings = colourSettings(choice, false);
        f.init(settings);
        f.out(settings);
        for (int x = 0; x < n; ++x) {
            SCOPED_TRACE(testing::Message() << "choice " << choice << ", value " << values[x]);
            ref::expectRgbNear(f.working(x, 0), ref::cameraToWorking(choice, {values[x], values[x], values[x]}, false),
                               2e-6);
            const float4 grey = f.out(x, 0);
            for (const float got : {grey.x, grey.y, grey.z})
                EXPECT_NEAR(got, values[x], roundTripTolerance(choice, values[x]));
            const float4 s = f.at(x, 1), o = f.out(x, 1);
            const float in[3] = {s.x, s.y, s.z}, out[3] = {o.x, o.y, o.z};
            double brightest = 0.0;
            for (const float c : in) brightest = std::max(brightest, std::abs(ref::decode(choice, c)));
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(ref::decode(choice, out[c]), ref::decode(choice, in[c]),
                            2e-6 * brightest + workingBlackStep())
                    << "colour channel " << c;
            EXPECT_EQ(o.w, 1.f);
        }
    }
}

TEST(ColourKernels, GamutCompressionOnTheWayInOnly) {
    // Saturated pixels are compressed in linear AP1; neutral and black ones
    // only go through the decode and encode; the output stage expands nothing.
    const struct {
        int choice;
        float r, g, b;
    } cases[] = {
        {0, 0.6f, 0.2f, 0.05f},         {0, 0.05f, 0.55f, 0.5f}, {0, 0.3f, 0.3f, 0.3f},
        {0, 0.0729f, 0.0729f, 0.0729f}, {3, 0.7f, 0.1f, 0.1f},   {5, 0.2f, 0.65f, 0.1f},
    };
    for (const auto& c : cases) {
        Frame f(1, 1);
        f.at(0, 0) = make_float4(c.r, c.g, c.b, 1.f);
        const TessalineModulesSettings settings = colourSettings(c.choice, true);
        f.init(settings);
        f.out(settings);
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << ", source (" << c.r << ", " << c.g << ", " << c.b
                                        << ")");
        const float4 w = f.working(0, 0);
        ref::expectRgbNear(w, ref::cameraToWorking(c.choice, {c.r, c.g, c.b}, true), 2e-6);
        ref::expectRgbNear(f.out(0, 0), ref::workingToCamera(c.choice, {w.x, w.y, w.z}), 5e-6);
    }
}

TEST(ColourKernels, OutputFollowsTheSourceAlpha) {
    // The working image as a module would leave it; the output is
    // source + alpha · (processed − source).
    const float alphas[] = {0.f, 0.5f, 1.f, 0.25f};
    for (const int choice : {0, 5}) {
        Frame f(4, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) f.at(x, y) = make_float4(0.2f + 0.1f * x, 0.5f - 0.1f * y, 0.35f, alphas[x]);
        const TessalineModulesSettings settings = colourSettings(choice, false);
        f.init(settings);
        const gpu::Surface<float4> work = f.work.surface<float4>();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) work.write(x, y, make_float4(0.6f, 0.1f * y, 0.45f, 0.f));
        f.out(settings);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const float4 s = f.at(x, y);
                const float4 w = f.working(x, y);
                const ref::Rgb processed = ref::workingToCamera(choice, {w.x, w.y, w.z});
                const float4 o = f.out(x, y);
                if (s.w == 0.f) {
                    EXPECT_TRUE(samePixel(o, s)) << "choice " << choice << " at " << x << "," << y;
                    continue;
                }
                const double a = s.w;
                EXPECT_NEAR(o.x, s.x + a * (processed[0] - s.x), 5e-6) << "choice " << choice << " alpha " << a;
                EXPECT_NEAR(o.y, s.y + a * (processed[1] - s.y), 5e-6) << "choice " << choice << " alpha " << a;
                EXPECT_NEAR(o.z, s.z + a * (processed[2] - s.z), 5e-6) << "choice " << choice << " alpha " << a;
                EXPECT_EQ(o.w, s.w);
            }
    }
}

TEST(ColourKernels, NonFinitePixels) {
    // A NaN code value stays NaN; a transparent pixel comes out exactly as its
    // source whatever the working image holds; neighbours are unaffected.
    Frame f(4, 1);
    f.at(0, 0) = make_float4(kNaN, 0.4f, 0.4f, 1.f);
    f.at(1, 0) = make_float4(0.4f, 0.4f, 0.4f, 1.f);
    f.at(2, 0) = make_float4(kNaN, kInf, -kInf, 0.f);
    f.at(3, 0) = make_float4(0.3f, 0.4f, 0.5f, 0.f);
    const TessalineModulesSettings settings = colourSettings(2, true);
    f.init(settings);
    f.work.surface<float4>().write(3, 0, make_float4(kNaN, kInf, -kInf, 1.f));
    f.out(settings);
    EXPECT_TRUE(std::isnan(f.out(0, 0).x));
    EXPECT_EQ(f.out(0, 0).w, 1.f);
    EXPECT_NEAR(f.out(1, 0).x, 0.4f, 5e-6);
    EXPECT_TRUE(samePixel(f.out(2, 0), f.at(2, 0)));
    EXPECT_TRUE(samePixel(f.out(3, 0), f.at(3, 0)));
}

} // namespace
