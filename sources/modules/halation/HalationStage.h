#pragma once
// The halation stage: the tinted glow highlights spread into their
// surroundings, from a spread blur and a fixed soft blur of the frame.

#include "framework/RenderStage.h"
#include "modules/halation/HalationSettings.h"

namespace PAVO {

/// The spread blur (spatialStrength × factor) and the soft blur (0.76 × factor).
std::array<float, 2> halationSigmas(const HalationSettings& h, float factor);
/// Whether the blurs need new radii for `now` after being tuned for `tuned`.
bool halationRadiiChanged(const HalationSettings& tuned, const HalationSettings& now);

class HalationStage : public FrameBlurStage<HalationSettings, 2, &halationSigmas, &halationRadiiChanged> {
public:
    StageOutcome run(const StageRun& run, const HalationSettings& settings) const;
};

} // namespace PAVO
