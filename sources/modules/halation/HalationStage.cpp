#include "modules/halation/HalationStage.h"

#include "common/GPU/Launch.h"
#include "modules/halation/HalationKernels.h"

#include <cmath>

namespace PAVO {

std::array<float, 2> halationSigmas(const HalationSettings& h, float factor) {
    return {h.spatialStrength * factor, 0.76f * factor};
}

bool halationRadiiChanged(const HalationSettings& a, const HalationSettings& b) {
    return a.spatialStrength != b.spatialStrength || a.showSelection != b.showSelection;
}

Rgb halationTint(float deltaHue, float hueFine, float deltaSat, float deltaBrightness) {
    float turns = deltaHue + 0.122f + hueFine;
    if (turns < 0.f) turns += 1.f;
    const float degrees = 360.f * std::fmod(turns, 1.f);
    const float c = deltaBrightness * deltaSat;
    const float x = c * (1.f - std::fabs(std::fmod(degrees / 60.f, 2.f) - 1.f));
    const float m = deltaBrightness - c;
    Rgb rgb;
    if (degrees < 60.f)
        rgb = makeRgb(c, x, 0.f);
    else if (degrees < 120.f)
        rgb = makeRgb(x, c, 0.f);
    else if (degrees < 180.f)
        rgb = makeRgb(0.f, c, x);
    else if (degrees < 240.f)
        rgb = makeRgb(0.f, x, c);
    else if (degrees < 300.f)
        rgb = makeRgb(x, 0.f, c);
    else
        rgb = makeRgb(c, 0.f, x);
    return rgb + m;
}

namespace {
/// Below this "protect midtones" the halo is taken unshaped.
constexpr float kUnshapedProtect = 0.00001f;
} // namespace

StageOutcome HalationStage::run(const StageRun& run, const HalationSettings& h) const {
    const TexSurf& work = *run.images.work;
    const TexSurf& blurred = *run.images.scratch[0];
    const TexSurf& halo = *run.images.scratch[1];
    const auto surface = [](const TexSurf& image) { return image.surface<float4>(); };
    const HalationParams params{HighlightBoost::from(h.highlightSeparation, h.highlightSepBoost),
                                halationTint(h.deltaHue, h.hueFine, h.deltaSat, h.deltaBrightness), h.blend,
                                1.f + h.midtonesProtect, 60.f * h.midtonesProtect};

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
