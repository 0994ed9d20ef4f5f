#pragma once
// The spatial equalizer stage: six detail zones split from the frame by a
// cascade of blurs, each zone with its own gain.

#include "framework/RenderStage.h"
#include "modules/freqSep/FreqSepKernels.h"
#include "modules/freqSep/FreqSepSettings.h"

namespace PAVO {

inline constexpr int kFreqSepBands = 6;

/// Blur i: threshold × factor × blur1_32, blur1_16, … blur1_1 (coarsest band first).
std::array<float, kFreqSepBands> freqSepSigmas(const freqSepModuleSettings& f, float factor);
/// Whether the blurs need new radii for `now` after being tuned for `tuned`.
bool freqSepRadiiChanged(const freqSepModuleSettings& tuned, const freqSepModuleSettings& now);

/// How each zone is shaped, coarsest first (zone 6 … zone 1): multiplier
/// gain / 2 + 1; power 1 / (1 + gain / 10) for zones 4, 3 and 2, else 1.
std::array<ZoneShape, kFreqSepBands> freqSepZones(const freqSepModuleSettings& f);
/// The step whose band is shown instead of rendering: 7 − min(showZoneInt, 7)
/// while "show frequency zone" is on (step 6 is zone 1), else 0 (none).
int freqSepStepShown(const freqSepModuleSettings& f);

class FreqSepStage : public FrameBlurStage<freqSepModuleSettings, kFreqSepBands, &freqSepSigmas, &freqSepRadiiChanged> {
public:
    StageOutcome run(const StageRun& run, const freqSepModuleSettings& settings) const;
};

} // namespace PAVO
