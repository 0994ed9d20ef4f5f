// Colour management maths: the camera curves against their published
// formulas, the matrices and the gamut compression.

#include "ColorReference.h"
#include "modules/colorManagement/CameraEncodings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace PAVO;
namespace ref = colour_reference;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// The gamut compression of a pixel; alpha is kept.
float4 compressGamut(const float4& p) { return withAlpha(PAVO::compressGamut(rgbOf(p)), p.w); }

/// The log curve of camera encoding `choice`.
const EncodingCurves& curvesOf(int choice) { return LOG_CURVES[static_cast<int>(kEncodings[choice].transfer)]; }

/// Code values and linear values to try on a curve: both sides of its breaks and a spread.
std::vector<double> codeValues(int choice) {
    const double b = ref::kBreaks[choice].code;
    return {b - 0.01, b - 1e-3, b + 1e-3, b + 0.01, -0.05, 0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 1.0, 1.2};
}
std::vector<double> linearValues(int choice) {
    const double b = ref::kBreaks[choice].linear;
    return {b - 1e-3, b - 1e-4, b + 1e-4, b + 1e-3, -0.005, 0.0, 0.02, 0.18, 1.0, 10.0, 100.0};
}

TEST(CameraCurves, DecodeFollowsThePublishedFormulas) {
    for (int choice = 0; choice < 8; ++choice)
        for (const double v : codeValues(choice)) {
            const double expected = ref::decode(choice, static_cast<float>(v));
            const float got = decodeCurve(static_cast<float>(v), curvesOf(choice).decode);
            EXPECT_NEAR(got, expected, 2e-6 * std::abs(expected) + 1e-8) << "choice " << choice << ", v = " << v;
        }
}

TEST(CameraCurves, EncodeFollowsThePublishedFormulas) {
    for (int choice = 0; choice < 8; ++choice)
        for (const double x : linearValues(choice)) {
            const double expected = ref::encode(choice, static_cast<float>(x));
            const float got = encodeCurve(static_cast<float>(x), curvesOf(choice).encode);
            EXPECT_NEAR(got, expected, 3e-7 * std::max(1.0, std::abs(expected)))
                << "choice " << choice << ", x = " << x;
        }
}

TEST(CameraCurves, SegmentsMeetAtTheBreakPoints) {
    for (int choice = 0; choice < 8; ++choice) {
        const float code = static_cast<float>(ref::kBreaks[choice].code);
        const float below = decodeCurve(std::nextafter(code, -kInf), curvesOf(choice).decode);
        const float above = decodeCurve(std::nextafter(code, kInf), curvesOf(choice).decode);
        EXPECT_NEAR(below, above, 1e-5 * std::abs(above) + 1e-8) << "decode, choice " << choice;

        const float linear = static_cast<float>(ref::kBreaks[choice].linear);
        const float encodedBelow = encodeCurve(std::nextafter(linear, -kInf), curvesOf(choice).encode);
        const float encodedAbove = encodeCurve(std::nextafter(linear, kInf), curvesOf(choice).encode);
        EXPECT_NEAR(encodedBelow, encodedAbove, 1e-6) << "encode, choice " << choice;
    }
}

TEST(CameraCurves, NonFiniteValues) {
    // NaN takes the upper segment and stays NaN; decoding is limited to the
    // largest finite float; minus infinity runs down the straight segment.
    for (int choice = 0; choice < 8; ++choice) {
        const EncodingCurves& e = curvesOf(choice);
        EXPECT_TRUE(std::isnan(decodeCurve(kNaN, e.decode))) << choice;
        EXPECT_TRUE(std::isnan(encodeCurve(kNaN, e.encode))) << choice;
        EXPECT_EQ(decodeCurve(kInf, e.decode), FLT_MAX) << choice;
        EXPECT_EQ(decodeCurve(100.f, e.decode), FLT_MAX) << choice;
        EXPECT_EQ(decodeCurve(-kInf, e.decode), -kInf) << choice;
        EXPECT_EQ(encodeCurve(kInf, e.encode), kInf) << choice;
        EXPECT_EQ(encodeCurve(-kInf, e.encode), -kInf) << choice;
    }
}

TEST(CameraCurves, UnknownChoicesActAsTheWorkingEncoding) {
    const auto encodingOf = [](int choice) { return withEncoding(choice, []<int Encoding>() { return Encoding; }); };
    for (const int choice : {-1, 14, 1000}) EXPECT_EQ(encodingOf(choice), 0) << choice;
    for (int choice = 0; choice < kEncodingCount; ++choice) EXPECT_EQ(encodingOf(choice), choice);
}

double maxDeviationFromIdentity(const Mat3& a, const Mat3& b) {
    double worst = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += double(a.m[3 * i + k]) * b.m[3 * k + j];
            worst = std::max(worst, std::abs(sum - (i == j ? 1.0 : 0.0)));
        }
    return worst;
}

// ---------------------------------------------------------------------------
// Footage encodings (8..13).

/// A footage curve in float, through the kernels' own functions.
float footageDecode(int choice, float v) {
    return withEncoding(choice, [v]<int Encoding>() { return encodingToLinear<Encoding>(v); });
}
float footageEncode(int choice, float x) {
    return withEncoding(choice, [x]<int Encoding>() { return linearToEncoding<Encoding>(x); });
}

TEST(FootageCurves, FollowThePublishedFormulasOnBothSidesOfZeroAndAboveOne) {
    // Signals from below 0 to above 1 (both sides of the sRGB and HLG breaks),
    // linear light from below 0 to far above 1.
    const double signals[] = {-1.1, -0.5,  -0.04, -1e-3, 0.0, 1e-3, 0.03, 0.0405,
                              0.2,  0.499, 0.501, 0.75,  1.0, 1.1,  1.5};
    const double lights[] = {-16.0, -0.18, -1e-3, 0.0, 1e-4, 0.003, 0.0032, 0.08, 0.09, 0.18, 1.0, 16.0, 100.0, 1e4};
    for (int choice = kAcesCg; choice < kEncodingCount; ++choice) {
        for (const double v : signals) {
            const double expected = ref::decode(choice, static_cast<float>(v));
            EXPECT_NEAR(footageDecode(choice, static_cast<float>(v)), expected, 5e-6 * std::abs(expected) + 1e-12)
                << "choice " << choice << ", decode " << v;
        }
        for (const double x : lights) {
            const double expected = ref::encode(choice, static_cast<float>(x));
            EXPECT_NEAR(footageEncode(choice, static_cast<float>(x)), expected, 2e-6 * std::abs(expected) + 1e-12)
                << "choice " << choice << ", encode " << x;
        }
    }
}

TEST(FootageCurves, NegativeValuesMirrorPositiveOnes) {
    for (int choice = kAcesCg; choice < kEncodingCount; ++choice)
        for (const float v : {1e-5f, 0.02f, 0.3f, 0.6f, 1.f, 3.f, 500.f}) {
            EXPECT_EQ(footageDecode(choice, -v), -footageDecode(choice, v)) << "choice " << choice << ", " << v;
            EXPECT_EQ(footageEncode(choice, -v), -footageEncode(choice, v)) << "choice " << choice << ", " << v;
        }
}

TEST(FootageCurves, NonFiniteValues) {
    // NaN stays NaN; decoding is limited to the largest finite float, also PQ
    // signals at and beyond what infinite light encodes to ((c2 / c3)^m2 ≈ 1.99).
    for (int choice = kAcesCg; choice < kEncodingCount; ++choice) {
        EXPECT_TRUE(std::isnan(footageDecode(choice, kNaN))) << choice;
        EXPECT_TRUE(std::isnan(footageEncode(choice, kNaN))) << choice;
    }
    for (const int choice : {kRec709Display, kSrgb, kRec2100Pq, kRec2100Hlg}) {
        EXPECT_EQ(footageDecode(choice, kInf), FLT_MAX) << choice;
        EXPECT_EQ(footageDecode(choice, -kInf), -FLT_MAX) << choice;
        EXPECT_EQ(footageDecode(choice, 1e30f), FLT_MAX) << choice;
    }
    EXPECT_EQ(footageDecode(kRec2100Pq, 2.f), FLT_MAX);
    const double pqLimit = std::pow(ref::kPqC2 / ref::kPqC3, ref::kPqM2);
    EXPECT_NEAR(footageEncode(kRec2100Pq, kInf), pqLimit, 1e-5 * pqLimit);
    EXPECT_NEAR(footageEncode(kRec2100Pq, FLT_MAX), pqLimit, 1e-5 * pqLimit);
}

TEST(FootageCurves, HlgReferenceWhiteIsOneAndAGreyCardEighteenPercent) {
    // BT.2408: HDR reference white at signal 0.75, an 18% grey card at 0.38.
    EXPECT_NEAR(footageDecode(kRec2100Hlg, 0.75f), 1.0, 1e-6);
    EXPECT_NEAR(footageDecode(kRec2100Hlg, 0.38f), 0.18, 0.002);
    // PQ: linear 1 is 100 cd/m2, signal 0.5 about 92.2 cd/m2.
    EXPECT_NEAR(footageDecode(kRec2100Pq, 1.f), 100.0, 1e-4);
    EXPECT_NEAR(footageDecode(kRec2100Pq, 0.5f), 0.922457, 1e-5);
}

TEST(FootageGamuts, PairsAreInverseAndWhiteStaysWhite) {
    for (const GamutMatrices* g : {&REC709_GAMUT, &REC2020_GAMUT}) {
        EXPECT_LT(maxDeviationFromIdentity(g->toAp1, g->fromAp1), 2e-7);
        // D65 white, adapted to the ACES white, is AP1 (1, 1, 1).
        const Rgb white = applyMatrix(g->toAp1, makeRgb(1.f, 1.f, 1.f));
        EXPECT_NEAR(red(white), 1.f, 1e-6);
        EXPECT_NEAR(green(white), 1.f, 1e-6);
        EXPECT_NEAR(blue(white), 1.f, 1e-6);
    }
}

TEST(FootageGamuts, MatchTheReferenceComposition) {
    // The reference goes through the published AP1 and adaptation tables.
    for (const int choice : {kLinearRec709, kRec2100Pq}) {
        const GamutMatrices& g = choice == kLinearRec709 ? REC709_GAMUT : REC2020_GAMUT;
        for (const ref::Rgb& c : {ref::Rgb{1, 0, 0}, ref::Rgb{0, 1, 0}, ref::Rgb{0, 0, 1}, ref::Rgb{0.2, -0.1, 3.0}}) {
            const float4 rgb = make_float4(float(c[0]), float(c[1]), float(c[2]), 1.f);
            ref::expectRgbNear(withAlpha(applyMatrix(g.toAp1, rgbOf(rgb)), 1.f), ref::cameraToAp1(choice, c), 3e-7);
            ref::expectRgbNear(withAlpha(applyMatrix(g.fromAp1, rgbOf(rgb)), 1.f), ref::ap1ToCamera(choice, c), 3e-7);
        }
    }
}

TEST(ColourMatrices, EachPairIsInverse) {
    EXPECT_LT(maxDeviationFromIdentity(AP1_2_XYZ_MAT, XYZ_2_AP1_MAT), 1e-7);
    EXPECT_LT(maxDeviationFromIdentity(D65_2_ACESD60_CAT, ACESD60_2_D65_CAT), 1e-7);
    for (int choice = 1; choice < 8; ++choice)
        EXPECT_LT(maxDeviationFromIdentity(*ref::kGamuts[choice].toXyz, *ref::kGamuts[choice].fromXyz), 1e-7) << choice;
}

TEST(ColourMatrices, LuminanceIsTheYRowOfAp1) {
    EXPECT_EQ(kLumaAcesAp1.r, AP1_2_XYZ_MAT.m[3]);
    EXPECT_EQ(kLumaAcesAp1.g, AP1_2_XYZ_MAT.m[4]);
    EXPECT_EQ(kLumaAcesAp1.b, AP1_2_XYZ_MAT.m[5]);
    EXPECT_FLOAT_EQ(lumaAp1(make_float4(1.f, 1.f, 1.f, 0.f)), 1.f);
}

TEST(GamutCompression, ScalesFollowFromThresholdAndLimit) {
    const double pwr = 1.2;
    const struct {
        double thr, lim;
        float scale;
    } channels[] = {{0.815, 1.147, SCALE_CYAN}, {0.803, 1.264, SCALE_MAGENTA}, {0.88, 1.312, SCALE_YELLOW}};
    for (const auto& c : channels) {
        const double expected = (c.lim - c.thr) / std::pow(std::pow((1 - c.thr) / (c.lim - c.thr), -pwr) - 1, 1 / pwr);
        EXPECT_NEAR(c.scale, expected, 1e-7 * expected);
    }
}

TEST(GamutCompression, MatchesTheAcesReference) {
    const ref::Rgb cases[] = {
        {1.0 - 1.147, 1.0, 1.0}, // cyan distance at its limit
        {1.0, 1.0, 1.0 - 1.147}, {0.9, -0.2, 0.1},   {0.2, 0.9, -0.3},
        {-0.05, 0.02, 0.8},      {-0.1, -0.2, -0.3}, // negative achromatic value
        {4.0, 0.1, 0.5},         {0.5, 0.3, 0.2},    // in gamut
        {0.18, 0.18, 0.18},                          // neutral
        {0.0, 0.0, 0.0},         {0.0, -0.5, -1.0},  // achromatic value 0: black
    };
    for (const ref::Rgb& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c[0] << ", " << c[1] << ", " << c[2] << ")");
        const float4 got = compressGamut(make_float4(float(c[0]), float(c[1]), float(c[2]), 0.25f));
        ref::expectRgbNear(got, ref::compressGamut(c), 1e-6);
        EXPECT_EQ(got.w, 0.25f);
    }
}

TEST(GamutCompression, LeavesInGamutNeutralAndBlackPixelsExactlyAsTheyAre) {
    const float4 cases[] = {make_float4(0.5f, 0.3f, 0.2f, 1.f), make_float4(0.18f, 0.18f, 0.18f, 1.f),
                            make_float4(0.f, 0.f, 0.f, 1.f), make_float4(7.f, 7.f, 7.f, 1.f),
                            make_float4(0.9f, 0.3f, 0.2f, 1.f)};
    for (const float4& c : cases) {
        const float4 got = compressGamut(c);
        EXPECT_EQ(got.x, c.x);
        EXPECT_EQ(got.y, c.y);
        EXPECT_EQ(got.z, c.z);
    }
}

TEST(GamutCompression, LimitDistanceLandsOnTheGamutBoundary) {
    EXPECT_NEAR(compressGamut(make_float4(1.f - LIM_CYAN, 1.f, 1.f, 1.f)).x, 0.f, 1e-6);
    EXPECT_NEAR(compressGamut(make_float4(1.f, 1.f - LIM_MAGENTA, 1.f, 1.f)).y, 0.f, 1e-6);
    EXPECT_NEAR(compressGamut(make_float4(1.f, 1.f, 1.f - LIM_YELLOW, 1.f)).z, 0.f, 1e-6);
}

TEST(GamutCompression, NaNChannelStaysNaNAndSparesTheOthers) {
    const float4 got = compressGamut(make_float4(kNaN, 0.5f, 0.25f, 1.f));
    EXPECT_TRUE(std::isnan(got.x));
    EXPECT_EQ(got.y, 0.5f);
    EXPECT_EQ(got.z, 0.25f);
}

} // namespace
