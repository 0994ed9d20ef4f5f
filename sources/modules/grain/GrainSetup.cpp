#include "modules/grain/GrainSetup.h"

#include "common/GPU/GpuErrors.h"
#include "common/GPU/Runtime.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace PAVO {

namespace {
/// The grid limit of a device that cannot tell its own: the largest frame.
constexpr int kFallbackGridSide = 16384;

/// The smallest of the sides a device reports (0 or less: not reported).
int smallestSide(std::initializer_list<int> sides) {
    int smallest = INT_MAX;
    for (const int side : sides)
        if (side > 0) smallest = std::min(smallest, side);
    return smallest == INT_MAX ? kFallbackGridSide : smallest;
}
} // namespace

GrainGridLimit grainGridLimit(int device) {
    gpu::DeviceProperties p;
    if (gpu::deviceProperties(device, p) != gpu::kSuccess) {
        TESSALINE_CHECK_GPU(gpu::lastError());
        return {kFallbackGridSide, kFallbackGridSide};
    }
    // The grid's blurs launch a row of blocks per image row and per image
    // column: both sides count against the launch grid's second dimension.
    return {smallestSide({p.maxTexture2D[0], p.maxSurface2D[0], p.maxGridSize[1]}),
            smallestSide({p.maxTexture2D[1], p.maxSurface2D[1], p.maxGridSize[1]})};
}

GrainGrid grainGrid(const GrainSettings& g, float factor, int width, int height, GrainGridLimit limit) {
    const float s = g.size * factor;
    if (!(s < 1.f)) return {width, height, s};
    // The scale at which the grid just fits the device.
    const float fitting = std::max(static_cast<float>(width) / static_cast<float>(limit.width),
                                   static_cast<float>(height) / static_cast<float>(limit.height));
    const float scale = std::max(s, fitting);
    if (!(scale < 1.f)) return {width, height, scale};
    const auto cells = [scale](int pixels, int most) {
        return std::min(static_cast<int>(static_cast<float>(pixels) / scale), most);
    };
    return {cells(width, limit.width), cells(height, limit.height), scale};
}

std::array<float, 3> grainLayerSigmas(const GrainSettings& g) {
    return {g.layerBlur0 * g.spatialGlobalOffset, g.layerBlur1 * g.spatialGlobalOffset,
            g.layerBlur2 * g.spatialGlobalOffset};
}

float grainMaskSigma(const GrainSettings& g, float factor) { return g.edgeBlur * factor; }

std::array<float2, 2> grainResampleScales(const GrainSettings& g, float scale) {
    const float coarse = g.separationStrength * scale;
    return {make_float2(scale * g.anamorphicCoeff, scale), make_float2(coarse * g.anamorphicCoeff, coarse)};
}

bool GrainTuning::operator==(const GrainTuning& other) const {
    const auto same = [](const float2& a, const float2& b) { return a.x == b.x && a.y == b.y; };
    return layerSigmas == other.layerSigmas && maskSigma == other.maskSigma &&
           same(resampleScales[0], other.resampleScales[0]) && same(resampleScales[1], other.resampleScales[1]);
}

GrainTuning grainTuning(const GrainSettings& g, float factor, float gridScale) {
    return {grainLayerSigmas(g), grainMaskSigma(g, factor), grainResampleScales(g, gridScale)};
}

// ---------------------------------------------------------------- random set

GrainKeys grainKeys(const GrainSettings& g) {
    // In 64 bits, so that no frame time, offset or seed overflows; within the
    // 32-bit range the results are those of 32-bit arithmetic. A time that is
    // no frame number (not finite) counts as frame 0.
    const double time = std::isfinite(g.frameTime) ? std::trunc(static_cast<double>(g.frameTime)) : 0.0;
    const int64_t base = static_cast<int64_t>(std::clamp(time, double(INT32_MIN), double(INT32_MAX))) + g.timeOffset;
    const int64_t step = std::max<int64_t>(g.timeStep, 1);
    const auto key = [&](int64_t b) { return static_cast<uint32_t>(b / step + g.seed); };
    return {key(base), key(base - 1)};
}

GrainRandoms drawGrainRandoms(const GrainSettings& g, std::mt19937& engine) {
    GrainRandoms randoms{};
    const GrainKeys keys = grainKeys(g);
    engine.seed(keys.current);
    for (float& u : randoms.current) u = drawUnit(engine);
    if (g.temporalBlend > 0.f) {
        engine.seed(keys.previous);
        for (float& u : randoms.previous) u = drawUnit(engine);
    }
    return randoms;
}

GrainNoise grainNoise(const GrainRandoms& randoms, float temporalBlend) {
    GrainNoise noise{};
    for (int i = 0; i < 12; ++i) {
        noise.salts.current[i] = std::bit_cast<uint32_t>(randoms.current[i]);
        noise.salts.previous[i] = std::bit_cast<uint32_t>(randoms.previous[i]);
    }
    const float b = temporalBlend > 0.f ? temporalBlend : 0.f;
    noise.temporalBlend = b;
    noise.temporalScaling = 1.f / std::sqrt((1.f - b) * (1.f - b) + b * b);
    return noise;
}

// ---------------------------------------------------------------- composition

Rgb hspToRgb(double hue, double saturation, double brightness) {
    constexpr double kWeight[3] = {0.299, 0.587, 0.114};
    // Each sixth of the hue circle: where it ends, its largest channel, the one
    // between and the smallest, and how far the one between lies from the
    // smallest towards the largest.
    struct Sector {
        double end;
        int top, middle, bottom;
        double t;
    };
    const Sector sectors[6] = {{1.0 / 6, 0, 1, 2, 6 * hue},
                               {2.0 / 6, 1, 0, 2, 6 * (2.0 / 6 - hue)},
                               {3.0 / 6, 1, 2, 0, 6 * (hue - 2.0 / 6)},
                               {4.0 / 6, 2, 1, 0, 6 * (4.0 / 6 - hue)},
                               {5.0 / 6, 2, 0, 1, 6 * (hue - 4.0 / 6)},
                               {std::numeric_limits<double>::infinity(), 0, 2, 1, 6 * (1 - hue)}};
    const Sector& s =
        *std::find_if(std::begin(sectors), std::end(sectors), [hue](const Sector& k) { return hue < k.end; });
    const double m = 1 - saturation;
    double c[3];
    if (m > 0) {
        const double q = 1 + s.t * (1 / m - 1);
        c[s.bottom] = brightness / std::sqrt(kWeight[s.top] / (m * m) + kWeight[s.middle] * q * q + kWeight[s.bottom]);
        c[s.top] = c[s.bottom] / m;
        c[s.middle] = c[s.bottom] + s.t * (c[s.top] - c[s.bottom]);
    } else {
        c[s.top] = std::sqrt(brightness * brightness / (kWeight[s.top] + kWeight[s.middle] * s.t * s.t));
        c[s.middle] = c[s.top] * s.t;
        c[s.bottom] = 0;
    }
    return makeRgb(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
}

std::array<Rgb, 6> grainCorners(const GrainSettings& g) {
    // Hue in turns from the primary's or secondary's own, brightness that of
    // the pure colour; the hue is not wrapped.
    return {hspToRgb(1.0 + g.tetraHueR, g.tetraSatR, std::sqrt(0.299)),
            hspToRgb(1.0 / 3 + g.tetraHueG, g.tetraSatG, std::sqrt(0.587)),
            hspToRgb(2.0 / 3 + g.tetraHueB, g.tetraSatB, std::sqrt(0.114)),
            hspToRgb(1.0 / 2 + g.tetraHueC, g.tetraSatC, std::sqrt(0.587 + 0.114)),
            hspToRgb(5.0 / 6 + g.tetraHueM, g.tetraSatM, std::sqrt(0.299 + 0.114)),
            hspToRgb(1.0 / 6 + g.tetraHueY, g.tetraSatY, std::sqrt(0.299 + 0.587))};
}

TetraMap tetraMap(const std::array<Rgb, 6>& corners) {
    const auto& [r, g, b, c, m, y] = corners;
    const Rgb white = makeRgb(1.f, 1.f, 1.f);
    return {r, y - r, white - y, white - m, m - r, m - b, b, white - c, c - b, g, c - g, y - g};
}

GrainView grainView(const GrainSettings& g) {
    if (!g.visuEnabled) return GrainView::Picture;
    switch (g.visualizeOption) {
    case 0:
        return GrainView::SolidGrey;
    case 1:
        return GrainView::Gradient;
    case 2:
        return GrainView::SolidColour;
    case 3:
        return GrainView::EdgeGradient;
    default:
        return GrainView::Picture;
    }
}

GrainComposition grainComposition(const GrainSettings& g, int width, int height) {
    constexpr double kTwoPi = 6.283185307179586;
    const GrainView view = grainView(g);
    const float low = std::clamp(1.f - 1.4f * g.satBlend, 0.f, 1.f);
    GrainComposition c{};
    c.exposure = {g.luma0,
                  {g.luma1 - g.luma0, g.luma2 - g.luma1, g.luma3 - g.luma2, g.luma4 - g.luma3, g.luma5 - g.luma4}};
    c.saturationFade = {low, 1.f / (1.1f - g.satBlend - low)};
    // Visualisations show the grain without the edges' weight, except the edges themselves.
    c.edgeBlend = !g.visuEnabled || view == GrainView::EdgeGradient ? g.edgeBlend : 0.f;
    c.decorrelation = g.decorrelation;
    c.blend = g.blend;
    c.inverseTwoPivot =
        g.separationPivot > 0.f ? 1.f / (2.f * g.separationPivot) : std::numeric_limits<float>::infinity();
    c.curatedBlend = g.curatedBlend;
    c.globalSat = g.globalSat;
    c.map = tetraMap(grainCorners(g));
    c.patches = {splat<Rgb>(acescctToLinear(g.visuSolid)),
                 static_cast<int>(int64_t{4} * width / 9),
                 static_cast<int>(int64_t{5} * width / 9),
                 116.f * labCurve(acescctToLinear(0.414f)) - 16.f,
                 static_cast<float>(std::cos(kTwoPi * g.visuSolid)),
                 static_cast<float>(std::sin(kTwoPi * g.visuSolid)),
                 static_cast<float>(width),
                 static_cast<float>(height)};
    return c;
}

} // namespace PAVO
