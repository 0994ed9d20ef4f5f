#include "modules/freqSep/FreqSepStage.h"

#include "common/GPU/Launch.h"
#include "modules/freqSep/FreqSepKernels.h"

namespace PAVO {

StageOutcome FreqSepStage::run(const StageRun& run, const freqSepModuleSettings& f) const {
    const TexSurf& work = *run.images.work;
    const auto& s = run.images.scratch;
    const TexSurf &residual = *s[0], &band = *s[1], &accumulator = *s[2], &unprocessed = *s[3];
    const auto surface = [](const TexSurf& image) { return image.surface<float4>(); };
    const auto launch = [&](const auto& kernel) { gpu::launch2D(run.stream, run.width, run.height, kernel); };
    const auto zones = freqSepZones(f);
    const int shown = freqSepStepShown(f);

    blurs_[0].apply(run.stream, work, band);
    launch(k_freqSepModule_Init{surface(work), surface(band), surface(accumulator), surface(residual),
                                surface(unprocessed)});
    for (int step = 1; step < kFreqSepBands; ++step) {
        blurs_[step].apply(run.stream, residual, band);
        if (step == shown) {
            launch(k_freqSepModule_ShowZone{surface(band), surface(work)});
            return StageOutcome::EndChain;
        }
        const ZoneShape& zone = zones[step - 1];
        if (zone.power != 1.f)
            launch(k_freqSepModule_Step<true>{zone, surface(band), surface(residual), surface(accumulator)});
        else
            launch(k_freqSepModule_Step<false>{zone, surface(band), surface(residual), surface(accumulator)});
    }
    if (shown == kFreqSepBands) {
        launch(k_freqSepModule_ShowZone{surface(residual), surface(work)});
        return StageOutcome::EndChain;
    }
    launch(k_freqSepModule_Final{zones[kFreqSepBands - 1], surface(residual), surface(accumulator), surface(work)});
    if (f.toneSelectBool) launch(k_freqSepModule_Midtone{f.toneSelectVal, surface(unprocessed), surface(work)});
    return StageOutcome::Continue;
}

} // namespace PAVO
