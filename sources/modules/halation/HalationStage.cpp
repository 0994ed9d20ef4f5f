#include "modules/halation/HalationStage.h"

#include "common/GPU/Launch.h"
#include "modules/halation/HalationKernels.h"

namespace PAVO {

namespace {
/// Below this "protect midtones" the halo is taken unshaped.
constexpr float kUnshapedProtect = 0.00001f;
} // namespace

StageOutcome HalationStage::run(const StageRun& run, const HalationSettings& h) const {
    const TexSurf& work = *run.images.work;
    const TexSurf& blurred = *run.images.scratch[0];
    const TexSurf& halo = *run.images.scratch[1];
    const auto surface = [](const TexSurf& image) { return image.surface<float4>(); };
    const HalationParams params = halationParams(h);

    gpu::launch2D(run.stream, run.width, run.height, k_linearizationBoostHalation{surface(work), params.boost});
    blurs_[0].apply(run.stream, work, blurred);
    if (h.midtonesProtect < kUnshapedProtect)
        gpu::launch2D(run.stream, run.width, run.height,
                      k_halationModule_PartOne<false>{surface(work), surface(blurred), surface(halo), 0.f, 0.f});
    else
        gpu::launch2D(run.stream, run.width, run.height,
                      k_halationModule_PartOne<true>{surface(work), surface(blurred), surface(halo),
                                                     params.protectPower, params.protectSharpness});
    blurs_[1].apply(run.stream, halo, blurred);
    if (h.showSelection) {
        gpu::launch2D(run.stream, run.width, run.height,
                      k_halationModule_PartTwo<true>{surface(work), surface(blurred), surface(halo), params});
        return StageOutcome::EndChain;
    }
    gpu::launch2D(run.stream, run.width, run.height,
                  k_halationModule_PartTwo<false>{surface(work), surface(blurred), surface(halo), params});
    return StageOutcome::Continue;
}

} // namespace PAVO
