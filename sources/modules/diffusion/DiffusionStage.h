#pragma once
// The diffusion stage: the glow of a diffusion filter, built from seven
// cascaded blur levels of the frame.

#include "framework/RenderStage.h"
#include "kernels/ColorSpaces.h"
#include "modules/diffusion/DiffusionSettings.h"

namespace PAVO {

inline constexpr int kDiffusionLevels = 7;

/// Blur level i: radius × radiusGrowth^i × factor.
std::array<float, kDiffusionLevels> diffusionSigmas(const DiffusionSettings& d, float factor);
/// Whether the levels need new radii for `now` after being tuned for `tuned`.
bool diffusionRadiiChanged(const DiffusionSettings& tuned, const DiffusionSettings& now);
/// Weight of level i in the running blend: 0.142 / levelFalloff^i.
std::array<float, kDiffusionLevels> diffusionWeights(const DiffusionSettings& d);

/// The white of colour temperature parameter t on the daylight locus: T =
/// 10^6 / (t + 153.846) kelvin, chromaticity (x, y) at T' = 1.000556 T.
struct DaylightWhite {
    double kelvin, x, y;
};
DaylightWhite daylightWhite(float colorTemp);
/// The glow's colour shift for colour temperature parameter t, linear AP1 →
/// linear AP1: a Bradford adaptation from the daylight white of t to D65,
/// between the ACES white and D65.
Mat3 colourTemperatureMatrix(float colorTemp);

class DiffusionStage
    : public FrameBlurStage<DiffusionSettings, kDiffusionLevels, &diffusionSigmas, &diffusionRadiiChanged> {
public:
    StageOutcome run(const StageRun& run, const DiffusionSettings& settings) const;
};

} // namespace PAVO
