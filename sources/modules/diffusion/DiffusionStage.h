#pragma once
// The diffusion stage: the glow of a diffusion filter, built from seven
// cascaded blur levels of the frame.

#include "framework/RenderStage.h"
#include "modules/diffusion/DiffusionSettings.h"

namespace PAVO {

inline constexpr int kDiffusionLevels = 7;

/// Blur level i: radius × radiusGrowth^i × factor.
std::array<float, kDiffusionLevels> diffusionSigmas(const DiffusionSettings& d, float factor);
/// Whether the levels need new radii for `now` after being tuned for `tuned`.
bool diffusionRadiiChanged(const DiffusionSettings& tuned, const DiffusionSettings& now);

class DiffusionStage
    : public FrameBlurStage<DiffusionSettings, kDiffusionLevels, &diffusionSigmas, &diffusionRadiiChanged> {
public:
    StageOutcome run(const StageRun& run, const DiffusionSettings& settings) const;
};

} // namespace PAVO
