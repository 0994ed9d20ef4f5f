// The half-resolution steps and the Sobel edge kernel, pixel by pixel against
// expectations computed here.

#include "FilterTestImages.h"

#include "common/GPU/Filters/GaussianFilter.h"
#include "common/GPU/Filters/GaussianKernels.h"
#include "common/GPU/Launch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {

using namespace filters_test;
using PAVO::TexSurf;

TEST(HalfResUp, InterpolatesAndRepeatsTheLastColumnAndRowOfOddDestinations) {
    struct Case {
        int sourceWidth, sourceHeight, width, height;
    };
    for (const Case& k : {Case{3, 2, 7, 5}, Case{3, 2, 6, 4}, Case{4, 3, 9, 6}, Case{1, 1, 1, 1}, Case{1, 2, 3, 5}}) {
        TexSurf source(0, k.sourceWidth, k.sourceHeight, 4), destination(0, k.width, k.height, 4);
        fill<float4>(source, pattern);
        fill<float4>(destination, [](int, int, int) { return std::numeric_limits<float>::quiet_NaN(); });
        PAVO::gpu::launch2D(nullptr, k.sourceWidth, k.sourceHeight,
                            PAVO::k_halfResUp<float4>{source.texture<float4>(), destination.surface<float4>()});
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x) {
                // Beyond twice the source: the column (row) before repeats.
                const int X = std::min(x, 2 * k.sourceWidth - 1), Y = std::min(y, 2 * k.sourceHeight - 1);
                const int sx = X / 2, sy = Y / 2;
                for (int c = 0; c < 3; ++c) {
                    const auto s = [&](int i, int j) { return double(clamped<float4>(source, sx + i, sy + j, c)); };
                    double expected = s(0, 0);
                    if (X % 2 == 1 && Y % 2 == 0) expected = (s(0, 0) + s(1, 0)) / 2;
                    if (X % 2 == 0 && Y % 2 == 1) expected = (s(0, 0) + s(0, 1)) / 2;
                    if (X % 2 == 1 && Y % 2 == 1) expected = (s(0, 0) + s(1, 0) + s(0, 1) + s(1, 1)) / 4;
                    EXPECT_NEAR(at<float4>(destination, x, y, c), expected, 1e-5)
                        << k.width << "x" << k.height << " pixel " << x << "," << y << " channel " << c;
                }
                EXPECT_EQ(at<float4>(destination, x, y, 3), 1.f) << x << "," << y;
            }
    }
}

TEST(HalfResUp, OneAndTwoChannelsKeepEveryChannel) {
    TexSurf source(0, 2, 1, 2), destination(0, 5, 3, 2);
    fill<float2>(source, [](int x, int, int c) { return float(10 * c + x); });
    PAVO::gpu::launch2D(nullptr, 2, 1,
                        PAVO::k_halfResUp<float2>{source.texture<float2>(), destination.surface<float2>()});
    // Columns: a, (a+b)/2, b, b, and the repeated b; every row the same.
    const float expected[5] = {0.f, 0.5f, 1.f, 1.f, 1.f};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_FLOAT_EQ(at<float2>(destination, x, y, 0), expected[x]) << x << "," << y;
            EXPECT_FLOAT_EQ(at<float2>(destination, x, y, 1), 10.f + expected[x]) << x << "," << y;
        }
}

TEST(HalfResDown, EachOutputIsTheTentAroundItsEvenSourcePixel) {
    struct Case {
        int sourceWidth, sourceHeight;
    };
    for (const Case& k : {Case{7, 5}, Case{8, 6}, Case{2, 3}, Case{1, 1}}) {
        const int width = std::max(1, k.sourceWidth / 2), height = std::max(1, k.sourceHeight / 2);
        TexSurf source(0, k.sourceWidth, k.sourceHeight, 1), destination(0, width, height, 1);
        fill<float>(source, pattern);
        PAVO::gpu::launch2D(nullptr, width, height,
                            PAVO::k_halfResDown<float>{source.texture<float>(), destination.surface<float>()});
        const double tent[3] = {0.25, 0.5, 0.25};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double expected = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                        expected += tent[i + 1] * tent[j + 1] * clamped<float>(source, 2 * x + i, 2 * y + j, 0);
                EXPECT_NEAR(at<float>(destination, x, y, 0), expected, 1e-5) << x << "," << y;
            }
    }
}

TEST(HalfResDown, ASinglePixelCountsWhereverItLies) {
    // A lone highlight at an odd position is not skipped: its weight in the
    // reduced image totals a quarter whatever its position.
    for (const int spot : {2, 3}) {
        TexSurf source(0, 8, 8, 1), destination(0, 4, 4, 1);
        fill<float>(source, [&](int x, int y, int) { return x == spot && y == spot ? 16.f : 0.f; });
        PAVO::gpu::launch2D(nullptr, 4, 4,
                            PAVO::k_halfResDown<float>{source.texture<float>(), destination.surface<float>()});
        double total = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) total += at<float>(destination, x, y, 0);
        EXPECT_NEAR(total, 4.0, 1e-6) << spot;
    }
}

TEST(SobelFilter, EdgeMagnitudeOfTheLuminanceWithClampedBorders) {
    // Frames with an interior and without one (all border).
    for (const auto& [width, height] : {std::pair{6, 5}, std::pair{1, 1}, std::pair{2, 7}, std::pair{9, 2}}) {
        TexSurf source(0, width, height, 4), destination(0, width, height, 1);
        fill<float4>(source, [](int x, int y, int c) { return float((x * 3 + y * 5 + c * 7) % 9) * 0.1f; });
        PAVO::sobelEdges(nullptr, source, destination, make_float4(0.272228718f, 0.674081743f, 0.0536895171f, 0.f));
        const auto luminance = [&](int x, int y) {
            return 0.272228718 * clamped<float4>(source, x, y, 0) + 0.674081743 * clamped<float4>(source, x, y, 1) +
                   0.0536895171 * clamped<float4>(source, x, y, 2);
        };
        const int gx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
        const int gy[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double sx = 0, sy = 0;
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) {
                        sx += gx[j][i] * luminance(x + i - 1, y + j - 1);
                        sy += gy[j][i] * luminance(x + i - 1, y + j - 1);
                    }
                EXPECT_NEAR(at<float>(destination, x, y, 0), std::sqrt(sx * sx + sy * sy), 1e-5)
                    << width << "x" << height << " at " << x << "," << y;
            }
    }
}

} // namespace
