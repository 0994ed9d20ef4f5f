#include "modules/diffusion/DiffusionStage.h"

#include "common/GPU/Launch.h"
#include "modules/diffusion/DiffusionKernels.h"

namespace PAVO {

StageOutcome DiffusionStage::run(const StageRun& run, const DiffusionSettings& d) const {
    const FrameImages& images = run.images;
    const TexSurf& work = *images.work;
    const auto& s = images.scratch;
    const auto surface = [](const TexSurf& image) { return image.surface<float4>(); };
    const HighlightBoost boost = HighlightBoost::from(d.highlightSeparation, d.highlightSepBoost);
    const auto launch = [&](const auto& kernel) { gpu::launch2D(run.stream, run.width, run.height, kernel); };

    if (d.enhanceEnabled)
        launch(k_linearizationBoostDiffusion<true>{surface(work), images.mask->surface<float>(), boost,
                                                   1.f / d.saturationBoost});
    else
        launch(k_linearizationBoostDiffusion<false>{surface(work), images.mask->surface<float>(), boost, 1.f});

    // Level j blurs level j − 1 (level 0 the working image); the level images
    // and the blend and maximum accumulators alternate between scratch pairs.
    const auto weights = diffusionWeights(d);
    const TexSurf* previousLevel = &work;
    const TexSurf* blendIn = &work;
    const TexSurf* maxIn = &work;
    for (int j = 0; j < kDiffusionLevels; ++j) {
        const bool even = j % 2 == 0;
        const TexSurf& level = even ? *s[1] : *s[0];
        const TexSurf& blendOut = even ? *s[3] : *s[2];
        const TexSurf& maxOut = even ? *s[5] : *s[4];
        blurs_[j].apply(run.stream, *previousLevel, level);
        launch(k_diffusionModule_BlendMerge{weights[j], surface(level), surface(*blendIn), surface(*maxIn),
                                            surface(blendOut), surface(maxOut)});
        previousLevel = &level;
        blendIn = &blendOut;
        maxIn = &maxOut;
    }
    const TexSurf& glow = *maxIn;
    launch(k_diffusionModule_FinalMerge{d.strength, surface(work), surface(glow)});
    if (d.enhanceEnabled) {
        if (d.colorTemp != 0.f)
            launch(k_diffusionModule_Enhance<true>{surface(work), images.mask->surface<float>(), surface(glow),
                                                   colourTemperatureMatrix(d.colorTemp), d.saturationBoost});
        else
            launch(k_diffusionModule_Enhance<false>{
                surface(work), images.mask->surface<float>(), surface(glow), {}, d.saturationBoost});
        launch(k_logarizationUnboostDiffusion<true>{surface(glow), surface(work), boost});
    } else {
        launch(k_logarizationUnboostDiffusion<false>{surface(glow), surface(work), boost});
    }
    return StageOutcome::Continue;
}

} // namespace PAVO
