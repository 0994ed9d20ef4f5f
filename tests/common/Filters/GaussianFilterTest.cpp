// Gaussian filters on the CPU runtime, against straightforward convolutions
// written here.

#include "FilterTestImages.h"

#include "common/GPU/Filters/GaussianFilter.h"
#include "common/GPU/Filters/GaussianFilterApply.h"
#include "common/GPU/Filters/GaussianPasses.h"
#include "common/GPU/Kernel/PixelMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

using namespace filters_test;
using PAVO::GaussianFilter;
using PAVO::SpatialFilterPool;
using PAVO::TexSurf;

constexpr double kPi = 3.14159265358979323846;

/// The discrete Gaussian of radius max(1, ⌈3σ⌉), weights e^(−i²/2σ²) / (σ√(2π)),
/// applied as a normalised two-dimensional sum with reads clamped to the edge.
/// A four-channel blur writes 1 / Σw as its fourth channel.
struct ReferenceBlur {
    int radius;
    std::vector<double> weights; // offsets −radius..radius
    double weightSum = 0;

    explicit ReferenceBlur(double sigma) : radius(std::max(1, int(std::ceil(3 * sigma)))) {
        for (int i = -radius; i <= radius; ++i) {
            weights.push_back(std::exp(-double(i) * i / (2 * sigma * sigma)) / (sigma * std::sqrt(2 * kPi)));
            weightSum += weights.back();
        }
    }

    template <class T>
    double at(const TexSurf& source, int x, int y, int c) const {
        if (channelsOf<T>() == 4 && c == 3) return 1 / weightSum;
        double sum = 0;
        for (int j = -radius; j <= radius; ++j)
            for (int i = -radius; i <= radius; ++i)
                sum += weights[i + radius] * weights[j + radius] * clamped<T>(source, x + i, y + j, c);
        return sum / (weightSum * weightSum);
    }
};

TEST(GaussianPlan, RadiusAndWorkingLevelFollowSigma) {
    struct Row {
        float sigma;
        int factor;
        float effectiveSigma;
        int radius;
    };
    for (const Row& row : {Row{0.1f, 0, 0.1f, 1}, Row{1.f, 0, 1.f, 3}, Row{19.9f, 0, 19.9f, 60}, Row{20.f, 2, 10.f, 30},
                           Row{39.9f, 2, 19.95f, 60}, Row{40.f, 4, 10.f, 30}, Row{79.9f, 4, 19.975f, 60},
                           Row{80.f, 8, 10.f, 30}, Row{200.f, 8, 25.f, 75}}) {
        const PAVO::GaussianPlan plan = PAVO::planGaussian(row.sigma);
        EXPECT_EQ(plan.factor, row.factor) << row.sigma;
        EXPECT_FLOAT_EQ(plan.effectiveSigma, row.effectiveSigma) << row.sigma;
        EXPECT_EQ(plan.taps.radius, row.radius) << row.sigma;
        EXPECT_EQ(plan.taps.extraTiles, 0) << row.sigma;
    }
    // Beyond one tile: σ' = 3000 / 8 = 375, R = 1125, one extra tile.
    EXPECT_EQ(PAVO::planGaussian(3000.f).taps.radius, 1125);
    EXPECT_EQ(PAVO::planGaussian(3000.f).taps.extraTiles, 1);
    for (const float bad : {0.f, -1.f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_THROW(PAVO::planGaussian(bad), std::invalid_argument) << bad;
}

template <class T>
class GaussianBlur : public ::testing::Test {};
using PixelTypes = ::testing::Types<float, float2, float4>;
TYPED_TEST_SUITE(GaussianBlur, PixelTypes);

TYPED_TEST(GaussianBlur, FullSizeBlurMatchesTheNaiveConvolution) {
    using T = TypeParam;
    constexpr int channels = channelsOf<T>();
    struct Case {
        const char* name;
        int width, height;
        float sigma;
    };
    for (const Case& k :
         {Case{"odd size, small sigma", 37, 23, 0.6f}, Case{"odd size", 37, 23, 3.3f},
          Case{"radius beyond the image", 37, 23, 12.f}, Case{"wider than the work units", 300, 9, 12.f},
          Case{"wider than a block of columns", 1900, 2, 12.f}, Case{"one pixel wide", 1, 17, 2.f},
          Case{"one pixel high", 17, 1, 2.f}, Case{"one pixel", 1, 1, 5.f}}) {
        SpatialFilterPool pool(0);
        TexSurf source(0, k.width, k.height, channels), destination(0, k.width, k.height, channels);
        fill<T>(source, pattern);
        GaussianFilter blur(0, pool, k.width, k.height, k.sigma, channels);
        blur.apply(nullptr, source, destination);

        const ReferenceBlur reference(k.sigma);
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x)
                for (int c = 0; c < channels; ++c) {
                    const double expected = reference.at<T>(source, x, y, c);
                    ASSERT_NEAR(at<T>(destination, x, y, c), expected, tolerance(expected))
                        << k.name << ": pixel " << x << "," << y << " channel " << c;
                }
    }
}

TYPED_TEST(GaussianBlur, InPlaceGivesTheSameImage) {
    using T = TypeParam;
    constexpr int channels = channelsOf<T>();
    for (const float sigma : {2.5f, 30.f}) {
        SpatialFilterPool pool(0);
        TexSurf image(0, 41, 19, channels), separate(0, 41, 19, channels);
        fill<T>(image, pattern);
        GaussianFilter blur(0, pool, 41, 19, sigma, channels);
        blur.apply(nullptr, image, separate);
        blur.apply(nullptr, image);
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 41; ++x)
                for (int c = 0; c < channels; ++c)
                    ASSERT_EQ(at<T>(image, x, y, c), at<T>(separate, x, y, c)) << sigma << ": " << x << "," << y;
    }
}

TEST(GaussianBlur, FourChannelsBlurColourAndWriteTheWeightReciprocalAsFourth) {
    SpatialFilterPool pool(0);
    TexSurf source(0, 9, 7, 4), destination(0, 9, 7, 4);
    fill<float4>(source, [](int x, int y, int c) { return c == 3 ? 0.5f + 0.05f * float(x + y) : 2.f; });
    GaussianFilter blur(0, pool, 9, 7, 0.4f, 4);
    blur.apply(nullptr, source, destination);
    const double fourth = 1 / ReferenceBlur(0.4f).weightSum; // far from 1 at this σ
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            EXPECT_NEAR(at<float4>(destination, x, y, 0), 2.0, 1e-5);
            EXPECT_NEAR(at<float4>(destination, x, y, 3), fourth, 1e-6) << x << "," << y;
        }
}

TYPED_TEST(GaussianBlur, DownsampledBlurOnOddSizesWritesEveryPixel) {
    using T = TypeParam;
    constexpr int channels = channelsOf<T>();
    constexpr float kSentinel = std::numeric_limits<float>::quiet_NaN();
    const float colour[4] = {0.3f, -1.5f, 7.f, 0.2f};
    struct Case {
        int width, height;
        float sigma;
    };
    for (const Case& k : {Case{37, 23, 20.f}, Case{37, 23, 40.f}, Case{37, 23, 80.f}, Case{1998, 1080, 80.f},
                          Case{2048, 858, 80.f}, Case{5, 3, 80.f}, Case{1, 1, 20.f}}) {
        SpatialFilterPool pool(0);
        TexSurf source(0, k.width, k.height, channels), destination(0, k.width, k.height, channels);
        fill<T>(source, [&](int, int, int c) { return colour[c]; });
        fill<T>(destination, [&](int, int, int) { return kSentinel; });
        GaussianFilter(0, pool, k.width, k.height, k.sigma, channels).apply(nullptr, source, destination);
        // A uniform image stays uniform; the up-sampled fourth channel is 1.
        for (int y = 0; y < k.height; ++y)
            for (int x = 0; x < k.width; ++x)
                for (int c = 0; c < channels; ++c) {
                    const float expected = channels == 4 && c == 3 ? 1.f : colour[c];
                    ASSERT_NEAR(at<T>(destination, x, y, c), expected, 1e-5)
                        << k.width << "x" << k.height << " σ " << k.sigma << ": pixel " << x << "," << y;
                }
    }
}

TEST(GaussianBlur, DownsampledBlurRepeatsTheLastColumnAndRowOfOddSizes) {
    SpatialFilterPool pool(0);
    const int width = 45, height = 29;
    TexSurf source(0, width, height, 1), destination(0, width, height, 1);
    fill<float>(source, pattern);
    fill<float>(destination, [](int, int, int) { return -1e30f; });
    GaussianFilter(0, pool, width, height, 20.f, 1).apply(nullptr, source, destination);
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(at<float>(destination, width - 1, y, 0), at<float>(destination, width - 2, y, 0)) << y;
    for (int x = 0; x < width; ++x)
        EXPECT_EQ(at<float>(destination, x, height - 1, 0), at<float>(destination, x, height - 2, 0)) << x;
}

TEST(GaussianBlur, DownsampledBlurApproximatesTheFullSizeBlur) {
    // A sine of period 2π·0.75σ keeps about 41 % of its amplitude under a blur
    // of σ; blurring at the wrong level would keep far more or far less.
    for (const float sigma : {20.f, 40.f, 80.f}) {
        const int width = int(16 * sigma), height = 5;
        const double period = 0.75 * sigma;
        SpatialFilterPool pool(0);
        TexSurf source(0, width, height, 1), destination(0, width, height, 1);
        fill<float>(source, [&](int x, int, int) { return float(std::sin(x / period)); });
        GaussianFilter(0, pool, width, height, sigma, 1).apply(nullptr, source, destination);
        const ReferenceBlur reference(sigma);
        for (int x = int(3 * sigma); x < width - int(3 * sigma); x += 7) {
            double expected = 0;
            for (int i = -reference.radius; i <= reference.radius; ++i)
                expected += reference.weights[i + reference.radius] * clamped<float>(source, x + i, 0, 0);
            expected /= reference.weightSum;
            EXPECT_NEAR(at<float>(destination, x, 2, 0), expected, 0.02) << "σ " << sigma << " x " << x;
        }
    }
}

/// The passes for a radius beyond one tile: taps up to 1024 read clamped; the
/// farther ones count while inside the line and end with the Gaussian's tail at
/// the edge pixel once they leave it.
double farReference(const std::vector<double>& line, int x, double sigma, int radius) {
    const int length = int(line.size());
    const auto read = [&](int p) { return line[std::clamp(p, 0, length - 1)]; };
    const double norm = 1 / (sigma * std::sqrt(2 * kPi));
    double sum = norm * line[x], weightSum = norm;
    for (int i = 1; i <= std::min(radius, 1024); ++i) {
        const double g = norm * std::exp(-double(i) * i / (2 * sigma * sigma));
        sum += g * (read(x - i) + read(x + i));
        weightSum += 2 * g;
    }
    for (const int side : {-1, 1})
        for (int i = 1025; i <= radius; ++i) {
            const int p = x + side * i;
            if (p < 0 || p >= length) {
                const double tail = 0.5 * std::erfc(i / (sigma * std::sqrt(2.0)));
                sum += tail * read(p);
                weightSum += tail;
                break;
            }
            const double g = norm * std::exp(-double(i) * i / (2 * sigma * sigma));
            sum += g * line[p];
            weightSum += g;
        }
    return sum / weightSum;
}

/// A map of a blurred value and two pixels in which every output channel
/// takes other channels and the pixel's place.
struct MixWithBlurred {
    float4 operator()(int x, int y, const float4& v, const float4& a, const float4& b) const {
        return make_float4(v.x + 2.f * a.y, v.y - b.z, v.z * a.x + float(x), v.w + b.x * float(y));
    }
};

TEST(GaussianBlur, AMapWriteTakesEveryBlurredPixelWithTheSamePixelsOfItsImages) {
    // Widths off the sixteen-pixel chunks; σ 2 blurs at full size, σ 20 ends
    // with the double-resolution step. The map writes over its second image.
    for (const int width : {37, 16, 5})
        for (const float sigma : {2.f, 20.f}) {
            SpatialFilterPool pool(0);
            const int height = 9;
            TexSurf source(0, width, height, 4), blurred(0, width, height, 4), first(0, width, height, 4),
                second(0, width, height, 4);
            fill<float4>(source, pattern);
            fill<float4>(first, [](int x, int y, int c) { return pattern(y, x, c) - 0.5f; });
            fill<float4>(second, [](int x, int y, int c) { return 0.25f * pattern(x + 3, y, 3 - c); });
            const TexSurf before(0, width, height, 4);
            fill<float4>(before, [&](int x, int y, int c) { return at<float4>(second, x, y, c); });
            const GaussianFilter blur(0, pool, width, height, sigma, 4);
            blur.apply(nullptr, source, blurred);
            blur.applyFused<float4>(
                nullptr, PAVO::TexelRead<float4>{source.texture<float4>()},
                PAVO::gpu::MapWrite<MixWithBlurred, PAVO::gpu::Surface<float4>, PAVO::gpu::Surface<float4>,
                                    PAVO::gpu::Surface<float4>>{
                    {}, second.surface<float4>(), first.surface<float4>(), second.surface<float4>()});
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const auto pixel = [&](const TexSurf& image) {
                        return make_float4(at<float4>(image, x, y, 0), at<float4>(image, x, y, 1),
                                           at<float4>(image, x, y, 2), at<float4>(image, x, y, 3));
                    };
                    const float4 expected = MixWithBlurred{}(x, y, pixel(blurred), pixel(first), pixel(before));
                    const float want[4] = {expected.x, expected.y, expected.z, expected.w};
                    for (int c = 0; c < 4; ++c)
                        ASSERT_NEAR(at<float4>(second, x, y, c), want[c], 1e-5)
                            << width << " σ " << sigma << ": " << x << "," << y << " channel " << c;
                }
        }
}

TEST(GaussianPasses, RadiiBeyondOneTileEndWithTheTailAtTheEdges) {
    const PAVO::GaussianTaps taps{400.f, 1100, 1};
    const int width = 1500, height = 2;
    TexSurf source(0, width, height, 1), intermediate(0, width, height, 1), destination(0, width, height, 1);
    fill<float>(source, [](int x, int y, int) { return float((x * 37) % 101) + 5.f * float(y); });
    PAVO::runGaussianPasses(nullptr, source, intermediate, destination, taps);

    std::vector<std::vector<double>> rows(height, std::vector<double>(width));
    for (int y = 0; y < height; ++y) {
        std::vector<double> line(width);
        for (int x = 0; x < width; ++x) line[x] = at<float>(source, x, y, 0);
        for (int x = 0; x < width; ++x) rows[y][x] = farReference(line, x, taps.sigma, taps.radius);
    }
    for (int x = 0; x < width; x += 3) {
        const std::vector<double> column{rows[0][x], rows[1][x]};
        for (int y = 0; y < height; ++y) {
            const double expected = farReference(column, y, taps.sigma, taps.radius);
            ASSERT_NEAR(at<float>(destination, x, y, 0), expected, tolerance(expected)) << x << "," << y;
        }
    }
}

TEST(GaussianFilter, RejectsImagesOfAnotherSizeOrFormat) {
    SpatialFilterPool pool(0);
    GaussianFilter blur(0, pool, 16, 8, 2.f, 2);
    TexSurf right(0, 16, 8, 2), wide(0, 17, 8, 2), fourChannels(0, 16, 8, 4);
    EXPECT_NO_THROW(blur.apply(nullptr, right));
    EXPECT_THROW(blur.apply(nullptr, wide), std::invalid_argument);
    EXPECT_THROW(blur.apply(nullptr, right, fourChannels), std::invalid_argument);
    blur.giveBack(pool);
    EXPECT_THROW(blur.apply(nullptr, right), std::logic_error);
}

} // namespace
