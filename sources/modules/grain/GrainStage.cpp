#include "modules/grain/GrainStage.h"

#include "common/GPU/Launch.h"

#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace PAVO {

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
    sobelEdges(run.stream, work, mask, make_float4(kLumaAcesAp1.r, kLumaAcesAp1.g, kLumaAcesAp1.b, 0.f));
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
