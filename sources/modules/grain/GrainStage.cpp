#include "modules/grain/GrainStage.h"

#include "common/GPU/Filters/GaussianFilterApply.h"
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
    const GrainGrid grid = grainGrid(g, factor, setup.width, setup.height, limit_);
    tuned_ = grainTuning(g, factor, grid.scale);
    if (g.enabled) makeGrid(setup, *tuned_, grid);
}

void GrainStage::makeGrid(const StageSetup& setup, const GrainTuning& tuning, GrainGrid grid) {
    if (grid.width != setup.width || grid.height != setup.height)
        for (auto& plane : ownPlanes_) plane = std::make_unique<TexSurf>(setup.device, grid.width, grid.height, 4);
    layerBlurs_.allocate(setup, grid.width, grid.height, tuning.layerSigmas, 2);
    for (size_t i = 0; i < resamplers_.size(); ++i)
        resamplers_[i] = std::make_unique<LanczosFilter>(setup.device, setup.pool, grid.width, grid.height,
                                                         tuning.resampleScales[i], 4);
    grid_ = grid;
}

void GrainStage::releaseGrid() {
    layerBlurs_.release();
    for (auto& resampler : resamplers_) resampler.reset();
    for (auto& plane : ownPlanes_) plane.reset();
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
    const GrainTuning tuning = grainTuning(g, factor, grid.scale);
    const bool stale = !(tuned_ && *tuned_ == tuning);
    if (!(grid == grid_)) {
        // The old grid's memory is freed before the new one is made.
        releaseGrid();
        setup.pool.purge();
        makeGrid(setup, tuning, grid);
    } else if (stale) {
        layerBlurs_.retune(tuning.layerSigmas);
        for (size_t i = 0; i < resamplers_.size(); ++i) resamplers_[i]->setScale(tuning.resampleScales[i]);
    }
    if (stale) maskBlur_.retune({tuning.maskSigma});
    tuned_ = tuning;
}

void GrainStage::release() {
    maskBlur_.release();
    releaseGrid();
    tuned_.reset();
}

std::array<const TexSurf*, 2> GrainStage::planes(const StageRun& run) const {
    if (ownPlanes_[0]) return {ownPlanes_[0].get(), ownPlanes_[1].get()};
    if (grid_.width != run.width || grid_.height != run.height)
        throw std::logic_error("GrainStage::run: the grain grid was not made for this frame");
    return {run.images.scratch[0], run.images.scratch[1]};
}

StageOutcome GrainStage::run(const StageRun& run, const GrainSettings& g) const {
    const auto [finePlane, coarsePlane] = planes(run);
    const TexSurf& work = *run.images.work;
    const TexSurf& mask = *run.images.mask;
    // The frame in linear light, and the edges of its luminance made where the mask blur reads them.
    gpu::launch2D(run.stream, run.width, run.height,
                  k_grainModule_Linearization{work.surface<float4>(), mask.surface<float>()});
    maskBlur_[0].applyFused<float>(run.stream, SobelRead{mask.surface<float>()},
                                   PixelWrite<float>{mask.surface<float>()});

    // Each noise layer is made where its blur reads it; the blurs' writes make the planes.
    const GrainNoise noise = grainNoise(drawGrainRandoms(g, random_), g.temporalBlend);
    withFlag(noise.temporalBlend > 0.f, [&](auto blended) {
        constexpr bool kBlended = decltype(blended)::value;
        const auto fine = finePlane->surface<float4>(), coarse = coarsePlane->surface<float4>();
        const auto layer = [&]<int Layer>() {
            layerBlurs_[Layer].applyFused<float2>(run.stream,
                                                  k_grainModule_Init<kBlended, Layer>{noise, grid_.width, grid_.height},
                                                  k_grainModule_ShuffleLayers<Layer>{fine, coarse});
        };
        layer.template operator()<0>();
        layer.template operator()<1>();
        layer.template operator()<2>();
    });
    resamplers_[0]->apply(run.stream, *finePlane);
    resamplers_[1]->apply(run.stream, *coarsePlane);

    composeGrain(run.stream, work, mask, *finePlane, *coarsePlane, g);
    return StageOutcome::Continue;
}

namespace {
template <GrainView View>
using ViewConstant = std::integral_constant<GrainView, View>;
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
