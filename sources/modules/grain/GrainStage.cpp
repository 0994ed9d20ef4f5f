#include "modules/grain/GrainStage.h"

namespace PAVO {

GrainSize grainSize(const GrainSettings& g, float factor, int width, int height) {
    const float s = g.size * factor;
    if (s < 1.0f && s > 0.0f)
        return {static_cast<int>(static_cast<float>(width) / s), static_cast<int>(static_cast<float>(height) / s)};
    return {width, height};
}

std::array<float, 3> grainLayerSigmas(const GrainSettings& g) {
    return {g.layerBlur0 * g.spatialGlobalOffset, g.layerBlur1 * g.spatialGlobalOffset,
            g.layerBlur2 * g.spatialGlobalOffset};
}

float grainMaskSigma(const GrainSettings& g, float factor) { return g.edgeBlur * factor; }

std::array<float2, 2> grainResampleScales(const GrainSettings& g, float factor) {
    const float s = g.size * factor;
    const float coarse = g.separationStrength * s;
    return {make_float2(s * g.anamorphicCoeff, s), make_float2(coarse * g.anamorphicCoeff, coarse)};
}

bool grainRadiiChanged(const GrainSettings& a, const GrainSettings& b) {
    return a.spatialGlobalOffset != b.spatialGlobalOffset || a.edgeBlur != b.edgeBlur || a.size != b.size ||
           a.anamorphicCoeff != b.anamorphicCoeff || a.separationStrength != b.separationStrength;
}

void GrainStage::allocate(const StageSetup& setup, const GrainSettings& g) {
    const float factor = setup.resolutionFactor;
    const GrainSize grid = grainSize(g, factor, setup.width, setup.height);
    allocateGrid(setup, grid);
    layerBlurs_.allocate(setup, grid.width, grid.height, grainLayerSigmas(g), 2);
    maskBlur_.allocate(setup, setup.width, setup.height, {grainMaskSigma(g, factor)}, 1);
    const auto scales = grainResampleScales(g, factor);
    for (size_t i = 0; i < resamplers_.size(); ++i)
        resamplers_[i] =
            std::make_unique<LanczosFilter>(setup.device, setup.pool, grid.width, grid.height, scales[i], 4);
    gridFiltersHeld_ = true;
    tuned_ = {g, factor, true};
}

void GrainStage::allocateGrid(const StageSetup& setup, GrainSize grid) {
    for (auto& layer : layers_) layer = std::make_unique<TexSurf>(setup.device, grid.width, grid.height, 2);
    for (auto& plane : planes_) plane = std::make_unique<TexSurf>(setup.device, grid.width, grid.height, 4);
    grid_ = grid;
}

void GrainStage::giveBack(ISpatialFilterPool& pool) {
    layerBlurs_.giveBack(pool);
    maskBlur_.giveBack(pool);
    for (auto& resampler : resamplers_) resampler->giveBack(pool);
    gridFiltersHeld_ = false;
}

void GrainStage::resize(const StageSetup& setup) {
    maskBlur_.resize(setup.pool, setup.width, setup.height);
    grid_ = {0, 0};
}

void GrainStage::prepare(const StageSetup& setup, const GrainSettings& g) {
    const GrainSize grid = grainSize(g, setup.resolutionFactor, setup.width, setup.height);
    if (!(grid == grid_)) {
        if (gridFiltersHeld_) {
            layerBlurs_.giveBack(setup.pool);
            for (auto& resampler : resamplers_) resampler->giveBack(setup.pool);
            setup.pool.purge();
        }
        allocateGrid(setup, grid);
        layerBlurs_.resize(setup.pool, grid.width, grid.height);
        for (auto& resampler : resamplers_) resampler->resize(setup.pool, grid.width, grid.height);
        gridFiltersHeld_ = true;
    }
    if (tuned_.stale(g, setup.resolutionFactor, &grainRadiiChanged)) retune(g, setup.resolutionFactor);
}

void GrainStage::retune(const GrainSettings& g, float factor) {
    layerBlurs_.retune(grainLayerSigmas(g));
    maskBlur_.retune({grainMaskSigma(g, factor)});
    const auto scales = grainResampleScales(g, factor);
    for (size_t i = 0; i < resamplers_.size(); ++i) resamplers_[i]->setScale(scales[i]);
    tuned_ = {g, factor, true};
}

void GrainStage::release() {
    layerBlurs_.release();
    maskBlur_.release();
    for (auto& resampler : resamplers_) resampler.reset();
    for (auto& layer : layers_) layer.reset();
    for (auto& plane : planes_) plane.reset();
    grid_ = {0, 0};
    gridFiltersHeld_ = false;
    tuned_ = {};
}

StageOutcome GrainStage::run(const StageRun&, const GrainSettings&) const { return StageOutcome::Continue; }

} // namespace PAVO
