// The half-resolution steps and the Sobel edges, pixel by pixel against
// expectations computed here.

#include "FilterTestImages.h"

#include "common/GPU/Filters/GaussianFilter.h"
#include "common/GPU/Filters/GaussianKernels.h"
#include "common/GPU/Filters/GaussianPasses.h"
#include "common/GPU/Launch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {

using namespace filters_test;
using PAVO::TexSurf;

/// A half- or double-resolution step from one image into another, by name.
struct Step {
    const char* name;
    std::function<void(const TexSurf& from, const TexSurf& to)> run;
};

/// The double-resolution step as its kernel (CUDA's body) and as the CPU runtime's row body.
template <class T>
std::vector<Step> upSteps() {
    return {{"kernel",
             [](const TexSurf& from, const TexSurf& to) {
                 PAVO::gpu::launch2D(nullptr, from.width(), from.height(),
                                     PAVO::k_halfResUp<T>{from.texture<T>(), to.surface<T>()});
             }},
            {"row body", [](const TexSurf& from, const TexSurf& to) {
                 PAVO::runHalfResUp<T>(nullptr, from.texture<T>(), PAVO::PixelWrite<T>{to.surface<T>()});
             }}};
}

/// The half-resolution step as its kernel and as the CPU runtime's row body.
template <class T>
std::vector<Step> downSteps() {
    return {{"kernel",
             [](const TexSurf& from, const TexSurf& to) {
                 PAVO::gpu::launch2D(nullptr, to.width(), to.height(),
                                     PAVO::k_halfResDown<T>{from.texture<T>(), to.surface<T>()});
             }},
            {"row body", [](const TexSurf& from, const TexSurf& to) {
                 PAVO::runHalfResDown<T>(nullptr, PAVO::TexelRead<T>{from.texture<T>()}, to.surface<T>());
             }}};
}

TEST(HalfResUp, InterpolatesAndRepeatsTheLastColumnAndRowOfOddDestinations) {
    struct Case {
        int sourceWidth, sourceHeight, width, height;
    };
    for (const Step& step : upSteps<float4>())
        for (const Case& k :
             {Case{3, 2, 7, 5}, Case{3, 2, 6, 4}, Case{4, 3, 9, 6}, Case{1, 1, 1, 1}, Case{1, 2, 3, 5}}) {
            SCOPED_TRACE(step.name);
            TexSurf source(0, k.sourceWidth, k.sourceHeight, 4), destination(0, k.width, k.height, 4);
            fill<float4>(source, pattern);
            fill<float4>(destination, [](int, int, int) { return std::numeric_limits<float>::quiet_NaN(); });
            step.run(source, destination);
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
    for (const Step& step : upSteps<float2>()) {
        SCOPED_TRACE(step.name);
        TexSurf source(0, 2, 1, 2), destination(0, 5, 3, 2);
        fill<float2>(source, [](int x, int, int c) { return float(10 * c + x); });
        step.run(source, destination);
        // Columns: a, (a+b)/2, b, b, and the repeated b; every row the same.
        const float expected[5] = {0.f, 0.5f, 1.f, 1.f, 1.f};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_FLOAT_EQ(at<float2>(destination, x, y, 0), expected[x]) << x << "," << y;
                EXPECT_FLOAT_EQ(at<float2>(destination, x, y, 1), 10.f + expected[x]) << x << "," << y;
            }
    }
}

TEST(HalfResDown, EachOutputIsTheTentAroundItsEvenSourcePixel) {
    struct Case {
        int sourceWidth, sourceHeight;
    };
    for (const Step& step : downSteps<float>())
        for (const Case& k : {Case{7, 5}, Case{8, 6}, Case{2, 3}, Case{1, 1}, Case{5, 9}}) {
            SCOPED_TRACE(step.name);
            const int width = std::max(1, k.sourceWidth / 2), height = std::max(1, k.sourceHeight / 2);
            TexSurf source(0, k.sourceWidth, k.sourceHeight, 1), destination(0, width, height, 1);
            fill<float>(source, pattern);
            step.run(source, destination);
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
    for (const Step& step : downSteps<float>())
        for (const int spot : {2, 3}) {
            SCOPED_TRACE(step.name);
            TexSurf source(0, 8, 8, 1), destination(0, 4, 4, 1);
            fill<float>(source, [&](int x, int y, int) { return x == spot && y == spot ? 16.f : 0.f; });
            step.run(source, destination);
            double total = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) total += at<float>(destination, x, y, 0);
            EXPECT_NEAR(total, 4.0, 1e-6) << spot;
        }
}

TEST(HalfResSteps, TheRowBodiesGiveTheKernelsResultsBitForBit) {
    for (const auto& [width, height] : {std::pair{37, 11}, std::pair{16, 9}, std::pair{3, 1}, std::pair{1, 4}}) {
        const int half = std::max(1, width / 2), halfHeight = std::max(1, height / 2);
        TexSurf source(0, width, height, 4), kernelDown(0, half, halfHeight, 4), rowDown(0, half, halfHeight, 4);
        TexSurf kernelUp(0, width, height, 4), rowUp(0, width, height, 4);
        fill<float4>(source, [](int x, int y, int c) { return std::sin(0.37f * x + 1.3f * y + c) * 3.f; });
        const std::vector<Step> down = downSteps<float4>(), up = upSteps<float4>();
        down[0].run(source, kernelDown);
        down[1].run(source, rowDown);
        up[0].run(kernelDown, kernelUp);
        up[1].run(kernelDown, rowUp);
        for (const auto& [kernel, row] : {std::pair{&kernelDown, &rowDown}, std::pair{&kernelUp, &rowUp}})
            for (int y = 0; y < kernel->height(); ++y)
                for (int x = 0; x < kernel->width(); ++x)
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(at<float4>(*row, x, y, c), at<float4>(*kernel, x, y, c))
                            << width << "x" << height << ", " << kernel->width() << "x" << kernel->height() << " pixel "
                            << x << "," << y << " channel " << c;
    }
}

TEST(SobelRead, EdgeMagnitudeOfALuminanceWithClampedBorders) {
    // Frames with an interior and without one (all border).
    for (const auto& [width, height] : {std::pair{6, 5}, std::pair{1, 1}, std::pair{2, 7}, std::pair{9, 2}}) {
        TexSurf luminance(0, width, height, 1);
        fill<float>(luminance, [](int x, int y, int) { return float((x * 3 + y * 5) % 9) * 0.1f - 0.2f; });
        const PAVO::SobelRead edges{luminance.surface<float>()};
        const int gx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
        const int gy[3][3] = {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double sx = 0, sy = 0;
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) {
                        sx += gx[j][i] * clamped<float>(luminance, x + i - 1, y + j - 1, 0);
                        sy += gy[j][i] * clamped<float>(luminance, x + i - 1, y + j - 1, 0);
                    }
                EXPECT_NEAR(edges(x, y), std::sqrt(sx * sx + sy * sy), 1e-5)
                    << width << "x" << height << " at " << x << "," << y;
            }
    }
}

} // namespace
