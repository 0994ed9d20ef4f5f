#pragma once
// Running one module's render stage on the CPU runtime over a small frame, and
// the plain double-precision maths the expected values are computed with: the
// ACEScct curve as published, a naive edge-clamped Gaussian blur, a naive
// Lanczos-3 resampling, the highlight boost and its five Newton steps.

#include "common/GPU/Filters/SpatialFilterPool.h"
#include "framework/ModuleStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace stage_test {

using Colour = std::array<double, 3>;

/// A width × height RGB image in double precision.
struct Image {
    int width = 0, height = 0;
    std::vector<Colour> pixels;

    Image(int w, int h, const std::function<Colour(int, int)>& value) : width(w), height(h), pixels(size_t(w) * h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = value(x, y);
    }
    Colour& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    const Colour& at(int x, int y) const { return pixels[size_t(y) * width + x]; }

    /// f applied to every channel of every pixel.
    Image map(const std::function<double(double)>& f) const {
        Image out = *this;
        for (Colour& c : out.pixels)
            for (double& v : c) v = f(v);
        return out;
    }
};

/// The frame's shared images, the filter pool and a stage's run on them.
struct StageHarness {
    int width, height;
    PAVO::SpatialFilterPool pool{0};
    std::unique_ptr<PAVO::TexSurf> work = std::make_unique<PAVO::TexSurf>(0, width, height, 4);
    std::array<std::unique_ptr<PAVO::TexSurf>, PAVO::kScratchImageCount> scratch;
    std::unique_ptr<PAVO::TexSurf> mask = std::make_unique<PAVO::TexSurf>(0, width, height, 1);

    StageHarness(int w, int h) : width(w), height(h) {
        for (auto& s : scratch) s = std::make_unique<PAVO::TexSurf>(0, w, h, 4);
    }

    /// Writes `image` (the frame's size) into the working image, alpha 1.
    void setWorking(const Image& image) {
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        const auto surface = work->surface<float4>();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Colour& c = image.at(x, y);
                surface.write(x, y, make_float4(float(c[0]), float(c[1]), float(c[2]), 1.f));
            }
    }
    float4 working(int x, int y) const { return work->surface<float4>().read(x, y); }

    /// Allocates `stage` for `settings` at `factor`, prepares and runs it.
    template <class Stage>
    PAVO::StageOutcome run(Stage& stage, const typename Stage::Settings& settings, float factor = 1.f) {
        stage.allocate(PAVO::StageSetup{0, pool, width, height, factor}, settings);
        return runAgain(stage, settings, factor);
    }

    /// Prepares and runs a stage allocated before, as the next frame of a render.
    template <class Stage>
    PAVO::StageOutcome runAgain(Stage& stage, const typename Stage::Settings& settings, float factor = 1.f) {
        stage.prepare(PAVO::StageSetup{0, pool, width, height, factor}, settings);
        PAVO::FrameImages images{work.get(), {}, mask.get()};
        for (size_t i = 0; i < scratch.size(); ++i) images.scratch[i] = scratch[i].get();
        return stage.run(PAVO::StageRun{nullptr, width, height, images}, settings);
    }

    /// Expects the working image to hold `expected` (RGB within `tolerance`) and alpha 1.
    void expectWorking(const Image& expected, double tolerance) const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const float4 got = working(x, y);
                const Colour& e = expected.at(x, y);
                EXPECT_NEAR(got.x, e[0], tolerance) << "red at " << x << "," << y;
                EXPECT_NEAR(got.y, e[1], tolerance) << "green at " << x << "," << y;
                EXPECT_NEAR(got.z, e[2], tolerance) << "blue at " << x << "," << y;
                EXPECT_EQ(got.w, 1.f) << "alpha at " << x << "," << y;
            }
    }
};

/// ACEScct as published.
inline double decode(double y) {
    return y > 0.155251141552511 ? std::exp2(17.52 * y - 9.72) : (y - 0.0729055341958355) / 10.5402377416545;
}
inline double encode(double x) {
    return x > 0.0078125 ? (std::log2(x) + 9.72) / 17.52 : 10.5402377416545 * x + 0.0729055341958355;
}

/// The Gaussian blur of standard deviation sigma, radius max(1, ⌈3σ⌉), edges
/// clamped, normalised, as two separable passes.
inline Image blur(const Image& in, double sigma) {
    const int radius = std::max(1, int(std::ceil(3.0 * sigma)));
    std::vector<double> w(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += w[i + radius] = std::exp(-double(i) * i / (2 * sigma * sigma));
    const auto pass = [&](const Image& src, bool vertical) {
        Image out = src;
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x) {
                Colour acc{0, 0, 0};
                for (int i = -radius; i <= radius; ++i) {
                    const int sx = vertical ? x : std::clamp(x + i, 0, src.width - 1);
                    const int sy = vertical ? std::clamp(y + i, 0, src.height - 1) : y;
                    for (int c = 0; c < 3; ++c) acc[c] += w[i + radius] * src.at(sx, sy)[c];
                }
                for (int c = 0; c < 3; ++c) out.at(x, y)[c] = acc[c] / sum;
            }
        return out;
    };
    return pass(pass(in, false), true);
}

/// Lanczos-3 resampling at scale (sx, sy), in place in an image of the same
/// size: output (x, y) is the normalised sum over source pixels (floor(u) + i,
/// floor(v) + j), edges clamped, |i| ≤ ⌈3 / fx⌉, |j| ≤ ⌈3 / fy⌉, with u = (x +
/// 0.5) / sx − 0.5, v likewise, f = min(1, s) and weight L(fx (i − frac u)) ×
/// L(fy (j − frac v)), L(t) = sinc(t) sinc(t / 3) inside (−3, 3).
inline Image resample(const Image& in, double sx, double sy) {
    const auto sinc = [](double t) { return t == 0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t); };
    const auto lanczos = [&](double t) { return std::abs(t) < 3 ? sinc(t) * sinc(t / 3) : 0.0; };
    const double fx = std::min(1.0, sx), fy = std::min(1.0, sy);
    const int rx = int(std::ceil(3 / fx)), ry = int(std::ceil(3 / fy));
    Image out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const double u = (x + 0.5) / sx - 0.5, v = (y + 0.5) / sy - 0.5;
            const double bu = std::floor(u), bv = std::floor(v);
            Colour sum{0, 0, 0};
            double weights = 0;
            for (int j = -ry; j <= ry; ++j)
                for (int i = -rx; i <= rx; ++i) {
                    const double w = lanczos(fx * (i - (u - bu))) * lanczos(fy * (j - (v - bv)));
                    const Colour& p =
                        in.at(std::clamp(int(bu) + i, 0, in.width - 1), std::clamp(int(bv) + j, 0, in.height - 1));
                    for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
                    weights += w;
                }
            for (int c = 0; c < 3; ++c) out.at(x, y)[c] = sum[c] / weights;
        }
    return out;
}

/// The highlight boost above pivot p by k, and its inverse by five Newton steps.
inline double boost(double y, double p, double k) {
    const double d = std::max(0.0, y - p);
    return y + k * d * d / (d * d + 0.093);
}
inline double unboost(double y, double p, double k) {
    if (y <= p) return y;
    double d = (y - p) / (1 + k / 0.186);
    for (int i = 0; i < 5; ++i)
        d -= (d + k * d * d / (d * d + 0.093) - (y - p)) / (1 + 2 * k * 0.093 * d / std::pow(d * d + 0.093, 2));
    return p + d;
}

/// A 9 × 7 ACEScct test frame: smooth ramps across and down, each channel its
/// own, with two highlights above every pivot and one deep shadow.
inline Image testFrame() {
    return Image(9, 7, [](int x, int y) -> Colour {
        if ((x == 4 && y == 3) || (x == 1 && y == 5)) return {1.2, 1.1, 0.95};
        if (x == 7 && y == 1) return {0.02, 0.05, 0.01};
        return {0.3 + 0.04 * x, 0.35 + 0.03 * y, 0.5 - 0.02 * x + 0.01 * y};
    });
}

} // namespace stage_test
