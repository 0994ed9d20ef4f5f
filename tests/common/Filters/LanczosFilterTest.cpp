// Lanczos resampling on the CPU runtime, against the two-dimensional
// normalised Lanczos-3 sum computed here.

#include "FilterTestImages.h"

#include "common/GPU/Filters/LanczosFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

using namespace filters_test;
using PAVO::LanczosFilter;
using PAVO::SpatialFilterPool;
using PAVO::TexSurf;

constexpr double kPi = 3.14159265358979323846;

double sinc(double t) { return t == 0 ? 1 : std::sin(kPi * t) / (kPi * t); }
double lanczos3(double t) { return std::fabs(t) < 3 ? sinc(t) * sinc(t / 3) : 0; }

/// Output (x, y) at scale (sx, sy): source position u = (x + 0.5) / sx − 0.5
/// (v likewise), kernel widened by f = min(1, s), taps floor(u) + i for
/// |i| ≤ ⌈3 / f⌉ with weight L(fx(i − frac u))·L(fy(j − frac v)), sources beyond
/// the border clamped, the sum divided by the sum of the weights.
double referenceLanczos(const TexSurf& source, int x, int y, int c, double sx, double sy) {
    const double u = (x + 0.5) / sx - 0.5, v = (y + 0.5) / sy - 0.5;
    const double fx = std::min(1.0, sx), fy = std::min(1.0, sy);
    const int rx = int(std::ceil(3 / fx)), ry = int(std::ceil(3 / fy));
    const double bu = std::floor(u), bv = std::floor(v);
    double sum = 0, weightSum = 0;
    for (int j = -ry; j <= ry; ++j)
        for (int i = -rx; i <= rx; ++i) {
            const double w = lanczos3(fx * (i - (u - bu))) * lanczos3(fy * (j - (v - bv)));
            sum += w * clamped<float4>(source, int(bu) + i, int(bv) + j, c);
            weightSum += w;
        }
    return sum / weightSum;
}

TEST(LanczosFilter, ScaleOneReproducesTheImage) {
    SpatialFilterPool pool(0);
    TexSurf image(0, 23, 17, 4), original(0, 23, 17, 4);
    fill<float4>(image, pattern);
    fill<float4>(original, pattern);
    LanczosFilter(0, pool, 23, 17, make_float2(1.f, 1.f), 4).apply(nullptr, image);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            for (int c = 0; c < 4; ++c) {
                const double expected = at<float4>(original, x, y, c);
                ASSERT_NEAR(at<float4>(image, x, y, c), expected, tolerance(expected)) << x << "," << y << " " << c;
            }
}

TEST(LanczosFilter, MatchesTheTwoDimensionalSumAtEveryPixel) {
    struct Case {
        float sx, sy;
        int width, height;
    };
    // 0.5: the top-left half holds the reduced image; beyond, the clamped edge.
    for (const Case& k : {Case{0.5f, 0.5f, 24, 18}, Case{0.5f, 0.5f, 23, 17}, Case{2.f, 1.25f, 19, 13},
                          Case{0.3f, 1.7f, 31, 9}, Case{1.2f, 1.2f, 1, 7}}) {
        SpatialFilterPool pool(0);
        TexSurf image(0, k.width, k.height, 4), original(0, k.width, k.height, 4);
        fill<float4>(image, pattern);
        fill<float4>(original, pattern);
        const LanczosFilter filter(0, pool, k.width, k.height, make_float2(k.sx, k.sy), 4);
        // The shared intermediate holds what another filter left there: none of it may show.
        const auto shared = pool.acquire({k.width, k.height, PAVO::ChannelFormat::F4}, false);
        fill<float4>(*shared->mainImage(), [](int, int, int) { return std::nanf(""); });
        filter.apply(nullptr, image);
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    const double expected = referenceLanczos(original, x, y, c, k.sx, k.sy);
                    ASSERT_NEAR(at<float4>(image, x, y, c), expected, 5 * tolerance(expected))
                        << "scale " << k.sx << "," << k.sy << " pixel " << x << "," << y << " channel " << c;
                }
    }
}

TEST(LanczosFilter, RejectsBadScalesAndMismatchedImages) {
    SpatialFilterPool pool(0);
    EXPECT_THROW(LanczosFilter(0, pool, 8, 8, make_float2(1.f, 1.f), 2), std::invalid_argument);
    LanczosFilter filter(0, pool, 8, 8, make_float2(1.f, 1.f), 4);
    EXPECT_THROW(filter.setScale(make_float2(0.f, 1.f)), std::invalid_argument);
    EXPECT_THROW(filter.setScale(make_float2(1.f, -2.f)), std::invalid_argument);
    // A stronger reduction than 1024:1 would need kernels of thousands of taps.
    EXPECT_THROW(filter.setScale(make_float2(1.f, 1.f / 2048)), std::invalid_argument);
    EXPECT_NO_THROW(filter.setScale(make_float2(1.f / 1024, 1.f)));
    TexSurf wrongSize(0, 9, 8, 4), wrongFormat(0, 8, 8, 1), right(0, 8, 8, 4);
    EXPECT_THROW(filter.apply(nullptr, wrongSize), std::invalid_argument);
    EXPECT_THROW(filter.apply(nullptr, wrongFormat), std::invalid_argument);
    EXPECT_NO_THROW(filter.apply(nullptr, right));
    filter.giveBack(pool);
    EXPECT_THROW(filter.apply(nullptr, right), std::logic_error);
}

} // namespace
