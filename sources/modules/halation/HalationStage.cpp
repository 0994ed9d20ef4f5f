#include "modules/halation/HalationStage.h"

#include "common/GPU/Filters/GaussianFilterApply.h"
#include "modules/halation/HalationKernels.h"

namespace PAVO {

namespace {
/// Below this "protect midtones" the halo is taken unshaped.
constexpr float kUnshapedProtect = 0.00001f;

template <bool ShowSelection>
void addHalo(const StageRun& run, const GaussianFilter& softBlur, const HalationFrame& frame, const TexSurf& halo,
             const HalationParams& params) {
    softBlur.applyFused<float4>(
        run.stream, TexelRead<float4>{halo.texture<float4>()},
        k_halationModule_PartTwo<ShowSelection>{{params}, frame.working, halo.surface<float4>(), frame.working});
}
} // namespace

StageOutcome HalationStage::run(const StageRun& run, const HalationSettings& h) const {
    const TexSurf& halo = *run.images.scratch[0];
    const HalationParams params = halationParams(h);
    const HalationFrame frame{run.images.work->surface<float4>(), params.boost};

    // The spread blur of the boosted linear frame, its write the halo.
    if (h.midtonesProtect < kUnshapedProtect)
        blurs_[0].applyFused<float4>(
            run.stream, frame,
            k_halationModule_PartOne<false>{{params.boost, 0.f, 0.f}, halo.surface<float4>(), frame.working, {}});
    else
        blurs_[0].applyFused<float4>(
            run.stream, frame,
            k_halationModule_PartOne<true>{{params.boost, params.protectPower, params.protectSharpness},
                                           halo.surface<float4>(),
                                           frame.working,
                                           {}});
    // The soft blur of the halo, its write the tinted halo into the frame.
    if (h.showSelection) {
        addHalo<true>(run, blurs_[1], frame, halo, params);
        return StageOutcome::EndChain;
    }
    addHalo<false>(run, blurs_[1], frame, halo, params);
    return StageOutcome::Continue;
}

} // namespace PAVO
