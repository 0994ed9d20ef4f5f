#include "modules/freqSep/FreqSepStage.h"

#include "common/GPU/Filters/GaussianFilterApply.h"
#include "modules/freqSep/FreqSepKernels.h"

namespace PAVO {

StageOutcome FreqSepStage::run(const StageRun& run, const freqSepModuleSettings& f) const {
    const auto working = run.images.work->surface<float4>();
    const TexSurf& residualImage = *run.images.scratch[0];
    const auto residual = residualImage.surface<float4>();
    const auto accumulator = run.images.scratch[1]->surface<float4>();
    const TexelRead<float4> rest{residualImage.texture<float4>()};
    const auto zones = freqSepZones(f);
    const int shown = freqSepStepShown(f);
    constexpr int kLast = kFreqSepBands - 1;

    blurs_[0].applyFused<float4>(run.stream, TexelRead<float4>{run.images.work->texture<float4>()},
                                 k_freqSepModule_Init{working, residual, accumulator});
    // Step i blurs zone 7 − i off the residual; the last one writes the result.
    for (int step = 1; step <= kLast; ++step) {
        const GaussianFilter& blur = blurs_[step];
        if (step == shown) {
            blur.applyFused<float4>(run.stream, rest, k_freqSepModule_ShowZone<false>{residual, working});
            return StageOutcome::EndChain;
        }
        if (step == kLast && shown == kFreqSepBands) {
            blur.applyFused<float4>(run.stream, rest, k_freqSepModule_ShowZone<true>{residual, working});
            return StageOutcome::EndChain;
        }
        const ZoneShape& zone = zones[step - 1];
        withFlag(zone.power != 1.f, [&](auto powered) {
            constexpr bool kPowered = decltype(powered)::value;
            if (step < kLast)
                blur.applyFused<float4>(run.stream, rest,
                                        k_freqSepModule_Step<kPowered>{{zone}, residual, accumulator});
            else
                withFlag(f.toneSelectBool, [&](auto midtone) {
                    blur.applyFused<float4>(run.stream, rest,
                                            k_freqSepModule_Final<kPowered, decltype(midtone)::value>{
                                                {zone}, zones[kLast], f.toneSelectVal, working, residual, accumulator});
                });
        });
    }
    return StageOutcome::Continue;
}

} // namespace PAVO
