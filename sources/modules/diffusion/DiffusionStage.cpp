#include "modules/diffusion/DiffusionStage.h"

#include "common/GPU/Filters/GaussianFilterApply.h"
#include "common/GPU/Launch.h"
#include "modules/diffusion/DiffusionKernels.h"

namespace PAVO {

namespace {

/// The seven levels with `Enhance` (the frame linearised in place before) or
/// without (the frame decoded where it is read): level j blurs level j − 1
/// (level 0 the frame) in place in `level`. The levels are merged into the
/// running blend and maximum two at a time, by the write of each odd level; the
/// last one's write merges itself, mixes the glow in and returns the frame to
/// ACEScct.
template <bool Enhance, bool Temperature>
void runLevels(const StageRun& run, const GaussianBank<kDiffusionLevels>& blurs, const DiffusionSettings& d,
               const GlowEnhancement& enhancement) {
    static_assert(kDiffusionLevels % 2 == 1, "the levels before the last merge in pairs");
    const FrameImages& images = run.images;
    const gpu::Surface<float4> level = images.scratch[0]->surface<float4>();
    const gpu::Surface<float4> blend = images.scratch[1]->surface<float4>();
    const gpu::Surface<float4> maximum = images.scratch[2]->surface<float4>();
    const DiffusionFrame<!Enhance> frame{images.work->surface<float4>()};
    const TexelRead<float4> previous{images.scratch[0]->texture<float4>()};
    const PixelWrite<float4> kept{level};
    const auto weights = diffusionWeights(d);

    blurs[0].applyFused<float4>(run.stream, frame, kept);
    blurs[1].applyFused<float4>(
        run.stream, previous,
        k_diffusionModule_BlendMerge<true, !Enhance>{weights[0], weights[1], frame, level, blend, maximum});
    constexpr int kLast = kDiffusionLevels - 1;
    for (int j = 2; j < kLast; j += 2) {
        blurs[j].applyFused<float4>(run.stream, previous, kept);
        blurs[j + 1].applyFused<float4>(
            run.stream, previous,
            k_diffusionModule_BlendMerge<false, !Enhance>{weights[j], weights[j + 1], frame, level, blend, maximum});
    }
    blurs[kLast].applyFused<float4>(
        run.stream, previous,
        k_diffusionModule_FinalMerge<Enhance, Temperature>{weights[kLast], d.strength, frame, blend, maximum,
                                                           images.mask->surface<float>(), enhancement});
}

} // namespace

StageOutcome DiffusionStage::run(const StageRun& run, const DiffusionSettings& d) const {
    if (!d.enhanceEnabled) {
        runLevels<false, false>(run, blurs_, d, {});
        return StageOutcome::Continue;
    }
    const HighlightBoost boost = HighlightBoost::from(d.highlightSeparation, d.highlightSepBoost);
    gpu::launch2D(run.stream, run.width, run.height,
                  k_linearizationBoostDiffusion{run.images.work->surface<float4>(), run.images.mask->surface<float>(),
                                                boost, 1.f / d.saturationBoost});
    if (d.colorTemp != 0.f)
        runLevels<true, true>(run, blurs_, d, {colourTemperatureMatrix(d.colorTemp), d.saturationBoost, boost});
    else
        runLevels<true, false>(run, blurs_, d, {{}, d.saturationBoost, boost});
    return StageOutcome::Continue;
}

} // namespace PAVO
