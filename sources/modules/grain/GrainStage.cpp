#include "modules/grain/GrainStage.h"

#include "common/GPU/CudaErrors.h"
#include "common/GPU/Launch.h"
#include "common/GPU/Runtime.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <type_traits>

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
        TESSALINE_CHECK_CUDA(gpu::lastError());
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

bool grainRadiiChanged(const GrainSettings& a, const GrainSettings& b) {
    return a.spatialGlobalOffset != b.spatialGlobalOffset || a.edgeBlur != b.edgeBlur || a.size != b.size ||
           a.anamorphicCoeff != b.anamorphicCoeff || a.separationStrength != b.separationStrength;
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

GrainSalts grainSalts(const GrainRandoms& randoms) {
    GrainSalts salts{};
    for (int i = 0; i < 12; ++i) {
        salts.current[i] = std::bit_cast<uint32_t>(randoms.current[i]);
        salts.previous[i] = std::bit_cast<uint32_t>(randoms.previous[i]);
    }
    return salts;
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

// ---------------------------------------------------------------- stage

void GrainStage::allocate(const StageSetup& setup, const GrainSettings& g) {
    const float factor = setup.resolutionFactor;
    limit_ = grainGridLimit(setup.device);
    maskBlur_.allocate(setup, setup.width, setup.height, {grainMaskSigma(g, factor)}, 1);
    releaseGrid();
    if (g.enabled) makeGrid(setup, g, grainGrid(g, factor, setup.width, setup.height, limit_));
    tuned_ = {g, factor, true};
}

void GrainStage::makeGrid(const StageSetup& setup, const GrainSettings& g, GrainGrid grid) {
    for (auto& layer : layers_) layer = std::make_unique<TexSurf>(setup.device, grid.width, grid.height, 2);
    for (auto& plane : planes_) plane = std::make_unique<TexSurf>(setup.device, grid.width, grid.height, 4);
    layerBlurs_.allocate(setup, grid.width, grid.height, grainLayerSigmas(g), 2);
    const auto scales = grainResampleScales(g, grid.scale);
    for (size_t i = 0; i < resamplers_.size(); ++i)
        resamplers_[i] =
            std::make_unique<LanczosFilter>(setup.device, setup.pool, grid.width, grid.height, scales[i], 4);
    grid_ = grid;
}

void GrainStage::releaseGrid() {
    layerBlurs_.release();
    for (auto& resampler : resamplers_) resampler.reset();
    for (auto& layer : layers_) layer.reset();
    for (auto& plane : planes_) plane.reset();
    grid_ = {0, 0, 0.f};
}

void GrainStage::giveBack(ISpatialFilterPool& pool) {
    maskBlur_.giveBack(pool);
    releaseGrid();
}

void GrainStage::resize(const StageSetup& setup) { maskBlur_.resize(setup.pool, setup.width, setup.height); }

void GrainStage::prepare(const StageSetup& setup, const GrainSettings& g) {
    const float factor = setup.resolutionFactor;
    const GrainGrid grid = grainGrid(g, factor, setup.width, setup.height, limit_);
    const bool stale = tuned_.stale(g, factor, &grainRadiiChanged);
    if (!(grid == grid_)) {
        // The old grid's memory is freed before the new one is made.
        releaseGrid();
        setup.pool.purge();
        makeGrid(setup, g, grid);
    } else if (stale) {
        layerBlurs_.retune(grainLayerSigmas(g));
        const auto scales = grainResampleScales(g, grid_.scale);
        for (size_t i = 0; i < resamplers_.size(); ++i) resamplers_[i]->setScale(scales[i]);
    }
    if (stale) maskBlur_.retune({grainMaskSigma(g, factor)});
    tuned_ = {g, factor, true};
}

void GrainStage::release() {
    maskBlur_.release();
    releaseGrid();
    tuned_ = {};
}

StageOutcome GrainStage::run(const StageRun& run, const GrainSettings& g) const {
    if (!layers_[0]) throw std::logic_error("GrainStage::run: the grain grid was not made");
    const TexSurf& work = *run.images.work;
    const TexSurf& mask = *run.images.mask;
    gpu::launch2D(run.stream, run.width, run.height, k_linearization{work.surface<float4>()});
    sobelEdges(run.stream, work, mask);
    maskBlur_[0].apply(run.stream, mask);

    makeGrainNoise(run.stream, {layers_[0].get(), layers_[1].get(), layers_[2].get()}, drawGrainRandoms(g, random_),
                   g.temporalBlend);
    for (size_t k = 0; k < layers_.size(); ++k) layerBlurs_[k].apply(run.stream, *layers_[k]);
    const auto layer = [this](size_t k) { return layers_[k]->surface<float2>(); };
    gpu::launch2D(run.stream, grid_.width, grid_.height,
                  k_grainModule_ShuffleLayers{layer(0), layer(1), layer(2), planes_[0]->surface<float4>(),
                                              planes_[1]->surface<float4>()});
    for (size_t i = 0; i < planes_.size(); ++i) resamplers_[i]->apply(run.stream, *planes_[i]);

    composeGrain(run.stream, work, mask, *planes_[0], *planes_[1], g);
    return StageOutcome::Continue;
}

void makeGrainNoise(gpu::Stream stream, const std::array<const TexSurf*, 3>& layers, const GrainRandoms& randoms,
                    float temporalBlend) {
    const GrainSalts salts = grainSalts(randoms);
    const int width = layers[0]->width(), height = layers[0]->height();
    const auto layer = [&layers](size_t k) { return layers[k]->surface<float2>(); };
    const float b = temporalBlend;
    if (b > 0.f)
        gpu::launch2D(stream, width, height,
                      k_grainModule_Init<true>{layer(0), layer(1), layer(2), salts, b,
                                               1.f / std::sqrt((1.f - b) * (1.f - b) + b * b)});
    else
        gpu::launch2D(stream, width, height, k_grainModule_Init<false>{layer(0), layer(1), layer(2), salts, 0.f, 1.f});
}

namespace {
template <GrainView View>
using ViewConstant = std::integral_constant<GrainView, View>;

/// f(std::true_type) or f(std::false_type), as `flag` is.
template <class F>
void withFlag(bool flag, const F& f) {
    if (flag)
        f(std::true_type{});
    else
        f(std::false_type{});
}
} // namespace

void composeGrain(gpu::Stream stream, const TexSurf& working, const TexSurf& edges, const TexSurf& fine,
                  const TexSurf& coarse, const GrainSettings& g) {
    const int width = working.width(), height = working.height();
    const GrainComposition params = grainComposition(g, width, height);
    const auto launch = [&](auto view, auto saturationWeighted, auto scaledChroma) {
        gpu::launch2D(stream, width, height,
                      k_grainModule_Exec<decltype(view)::value, decltype(saturationWeighted)::value,
                                         decltype(scaledChroma)::value>{working.surface<float4>(),
                                                                        edges.surface<float>(), fine.surface<float4>(),
                                                                        coarse.surface<float4>(), params});
    };
    const auto onView = [&](auto view) {
        withFlag(g.satBlend > 0.f, [&](auto weighted) {
            withFlag(g.globalSat != 1.f, [&](auto scaled) { launch(view, weighted, scaled); });
        });
    };
    switch (grainView(g)) {
    case GrainView::Picture:
        onView(ViewConstant<GrainView::Picture>{});
        break;
    case GrainView::SolidGrey:
        onView(ViewConstant<GrainView::SolidGrey>{});
        break;
    case GrainView::Gradient:
        onView(ViewConstant<GrainView::Gradient>{});
        break;
    case GrainView::SolidColour:
        onView(ViewConstant<GrainView::SolidColour>{});
        break;
    case GrainView::EdgeGradient:
        launch(ViewConstant<GrainView::EdgeGradient>{}, std::false_type{}, std::false_type{});
        break;
    }
}

} // namespace PAVO
