#pragma once
// The halation stage: the tinted glow highlights spread into their
// surroundings, from a spread blur and a fixed soft blur of the frame.

#include "framework/ModuleStage.h"
#include "modules/halation/HalationSettings.h"
#include "modules/halation/HalationSetup.h"

namespace PAVO {

class HalationStage : public FrameBlurStage<HalationSettings, 2, &halationSigmas> {
public:
    StageOutcome run(const StageRun& run, const HalationSettings& settings) const;
};

} // namespace PAVO
