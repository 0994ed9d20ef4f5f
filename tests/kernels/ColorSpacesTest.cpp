// The ACEScct working encoding decoded in place, against the curve written
// from its definition.

#include "kernels/ColorSpaces.h"
#include "common/GPU/Launch.h"
#include "common/GPU/TexSurf.h"
#include "modules/colorManagement/ColorReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace PAVO;
namespace ref = colour_reference;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ColourSpaces, LinearizationDecodesAcescctInPlaceAndKeepsAlpha) {
    const TexSurf work(0, 7, 5, 4);
    const gpu::Surface<float4> image = work.surface<float4>();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const float v = (x + 10 * y) / 40.f - 0.3f; // −0.3 … 0.9, both sides of the break
            image.write(x, y, make_float4(v, v + 0.01f, x == 3 && y == 2 ? kNaN : 0.155251145f, 0.1f * x));
        }
    gpu::launch2D(nullptr, 7, 5, k_linearization{image});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const float v = (x + 10 * y) / 40.f - 0.3f;
            const float4 got = image.read(x, y);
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
