// The fast exponential and logarithm every kernel uses, against the standard
// library in double precision.

#include "kernels/KernelMath.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using namespace PAVO;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// Same value, or both NaN.
bool sameValue(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(FastMath, Exp2IsWithinTwoToTheMinus22OverTheNormalRange) {
    for (double x = -126.0; x < 128.0; x += 0.00731) {
        const double expected = std::exp2(static_cast<double>(static_cast<float>(x)));
        const double got = fastExp2(static_cast<float>(x));
        ASSERT_LE(std::abs(got - expected), 2.4e-7 * expected) << "x = " << x;
    }
}

TEST(FastMath, Log2IsWithinTwoToTheMinus22) {
    for (double e = -126.0; e < 128.0; e += 0.00731) {
        const float x = static_cast<float>(std::exp2(e));
        const double expected = std::log2(static_cast<double>(x));
        ASSERT_LE(std::abs(fastLog2(x) - expected), 2.4e-7 * std::max(1.0, std::abs(expected))) << "x = " << x;
    }
}

TEST(FastMath, NormalRangeVariantsGiveTheSameValues) {
    for (double x = -126.0; x <= 127.0; x += 0.00731) {
        const float f = static_cast<float>(x), y = static_cast<float>(std::exp2(x));
        ASSERT_EQ(fastExp2Normal(f), fastExp2(f)) << "exp2(" << f << ")";
        ASSERT_EQ(fastLog2Normal(y), fastLog2(y)) << "log2(" << y << ")";
    }
}

struct SpecialCase {
    float x, expected;
};

TEST(FastMath, Exp2SpecialValues) {
    const SpecialCase cases[] = {
        {0.f, 1.f},    {1.f, 2.f},   {-126.f, FLT_MIN}, {127.f, 0x1p127f}, {-127.f, 0.f}, {-140.f, 0.f} /* flushed */,
        {128.f, kInf}, {kInf, kInf}, {-kInf, 0.f},      {kNaN, kNaN},
    };
    for (const SpecialCase& c : cases) EXPECT_TRUE(sameValue(fastExp2(c.x), c.expected)) << "exp2(" << c.x << ")";
}

TEST(FastMath, Log2SpecialValues) {
    const SpecialCase cases[] = {
        {1.f, 0.f},   {0x1p-126f, -126.f}, {0x1p100f, 100.f},
        {0.f, -kInf}, {-0.f, -kInf},       {1e-40f, -kInf} /* flushed */,
        {-1.f, kNaN}, {-kInf, kNaN},       {kInf, kInf},
        {kNaN, kNaN},
    };
    for (const SpecialCase& c : cases) EXPECT_TRUE(sameValue(fastLog2(c.x), c.expected)) << "log2(" << c.x << ")";
}

TEST(FastMath, LanesAgreeWithScalars) {
    const Rgb x = makeRgb(-3.7f, 0.25f, 90.f);
    EXPECT_EQ(red(fastExp2(x)), fastExp2(-3.7f));
    EXPECT_EQ(green(fastExp2(x)), fastExp2(0.25f));
    EXPECT_EQ(blue(fastExp2(x)), fastExp2(90.f));
    EXPECT_EQ(red(fastLog2(-x)), fastLog2(3.7f));
    EXPECT_TRUE(std::isnan(green(fastLog2(-x))));
    EXPECT_EQ(blue(fastLog2(x)), fastLog2(90.f));
}

} // namespace
