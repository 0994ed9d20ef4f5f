#pragma once
// The diffusion stage: the glow of a diffusion filter, built from seven
// cascaded blur levels of the frame.

#include "framework/ModuleStage.h"
#include "kernels/ColorSpaces.h"
#include "modules/diffusion/DiffusionSettings.h"
#include "modules/diffusion/DiffusionSetup.h"

namespace PAVO {

class DiffusionStage : public FrameBlurStage<DiffusionSettings, kDiffusionLevels, &diffusionSigmas> {
public:
    StageOutcome run(const StageRun& run, const DiffusionSettings& settings) const;
};

} // namespace PAVO
