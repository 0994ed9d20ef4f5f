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
            const float got = decodeCurve(static_cast<float>(v), CAMERA_ENCODINGS[choice].decode);
            EXPECT_NEAR(got, expected, 2e-6 * std::abs(expected) + 1e-8) << "choice " << choice << ", v = " << v;
        }
}

TEST(CameraCurves, EncodeFollowsThePublishedFormulas) {
    for (int choice = 0; choice < 8; ++choice)
        for (const double x : linearValues(choice)) {
            const double expected = ref::encode(choice, static_cast<float>(x));
            const float got = encodeCurve(static_cast<float>(x), CAMERA_ENCODINGS[choice].encode);
            EXPECT_NEAR(got, expected, 3e-7 * std::max(1.0, std::abs(expected)))
                << "choice " << choice << ", x = " << x;
        }
}

TEST(CameraCurves, SegmentsMeetAtTheBreakPoints) {
    for (int choice = 0; choice < 8; ++choice) {
        const float code = static_cast<float>(ref::kBreaks[choice].code);
        const float below = decodeCurve(std::nextafter(code, -kInf), CAMERA_ENCODINGS[choice].decode);
        const float above = decodeCurve(std::nextafter(code, kInf), CAMERA_ENCODINGS[choice].decode);
        EXPECT_NEAR(below, above, 1e-5 * std::abs(above) + 1e-8) << "decode, choice " << choice;

        const float linear = static_cast<float>(ref::kBreaks[choice].linear);
        const float encodedBelow = encodeCurve(std::nextafter(linear, -kInf), CAMERA_ENCODINGS[choice].encode);
        const float encodedAbove = encodeCurve(std::nextafter(linear, kInf), CAMERA_ENCODINGS[choice].encode);
        EXPECT_NEAR(encodedBelow, encodedAbove, 1e-6) << "encode, choice " << choice;
    }
}

TEST(CameraCurves, NonFiniteValues) {
    // NaN takes the upper segment and stays NaN; decoding is limited to the
    // largest finite float; minus infinity runs down the straight segment.
    for (int choice = 0; choice < 8; ++choice) {
        const CameraEncoding& e = CAMERA_ENCODINGS[choice];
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
    const auto encodingOf = [](int choice) {
        return withCameraEncoding(choice, []<int Encoding>() { return Encoding; });
    };
    for (const int choice : {-1, 8, 1000}) EXPECT_EQ(encodingOf(choice), 0) << choice;
    for (int choice = 0; choice < 8; ++choice) EXPECT_EQ(encodingOf(choice), choice);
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
