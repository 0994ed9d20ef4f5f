#pragma once
// The spatial equalizer stage: six detail zones split from the frame by a
// cascade of blurs, each zone with its own gain.

#include "framework/RenderStage.h"
#include "modules/freqSep/FreqSepSettings.h"

namespace PAVO {

inline constexpr int kFreqSepBands = 6;

/// Blur i: threshold × factor × blur1_32, blur1_16, … blur1_1 (coarsest band first).
std::array<float, kFreqSepBands> freqSepSigmas(const freqSepModuleSettings& f, float factor);
/// Whether the blurs need new radii for `now` after being tuned for `tuned`.
bool freqSepRadiiChanged(const freqSepModuleSettings& tuned, const freqSepModuleSettings& now);

class FreqSepStage : public FrameBlurStage<freqSepModuleSettings, kFreqSepBands, &freqSepSigmas, &freqSepRadiiChanged> {
public:
    StageOutcome run(const StageRun& run, const freqSepModuleSettings& settings) const;
};

} // namespace PAVO
