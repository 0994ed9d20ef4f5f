// The ACEScct working encoding decoded, against the curve written from its
// definition.

#include "kernels/ColorSpaces.h"
#include "modules/colorManagement/ColorReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace PAVO;
namespace ref = colour_reference;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ColourSpaces, LinearizationDecodesAcescctAndKeepsAlpha) {
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const float v = (x + 10 * y) / 40.f - 0.3f; // −0.3 … 0.9, both sides of the break
            const float4 got =
                acescctToLinear(make_float4(v, v + 0.01f, x == 3 && y == 2 ? kNaN : 0.155251145f, 0.1f * x));
            const double r = ref::decode(0, v), g = ref::decode(0, v + 0.01f);
            EXPECT_NEAR(got.x, r, 2e-6 * std::abs(r) + 1e-9) << x << "," << y;
            EXPECT_NEAR(got.y, g, 2e-6 * std::abs(g) + 1e-9) << x << "," << y;
            if (x == 3 && y == 2)
                EXPECT_TRUE(std::isnan(got.z));
            else
                EXPECT_NEAR(got.z, ref::decode(0, 0.155251145f), 1e-9);
            EXPECT_EQ(got.w, 0.1f * x);
        }
}

} // namespace
