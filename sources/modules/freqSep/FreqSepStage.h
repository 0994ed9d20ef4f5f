#pragma once
// The spatial equalizer stage: six detail zones split from the frame by a
// cascade of blurs, each zone with its own gain.

#include "framework/ModuleStage.h"
#include "modules/freqSep/FreqSepKernels.h"
#include "modules/freqSep/FreqSepSettings.h"
#include "modules/freqSep/FreqSepSetup.h"

namespace PAVO {

class FreqSepStage : public FrameBlurStage<freqSepModuleSettings, kFreqSepBands, &freqSepSigmas> {
public:
    StageOutcome run(const StageRun& run, const freqSepModuleSettings& settings) const;
};

} // namespace PAVO
