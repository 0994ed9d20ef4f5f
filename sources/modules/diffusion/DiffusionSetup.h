#pragma once
// What the diffusion stage works out on the host for a frame: the radii and weights of its blur
// levels and the colour shift of the glow's temperature. Plain C++, whichever back end runs the kernels.

#include "kernels/ColorSpaces.h"
#include "modules/diffusion/DiffusionSettings.h"

#include <array>

namespace PAVO {

inline constexpr int kDiffusionLevels = 7;

/// Blur level i: radius × radiusGrowth^i × factor.
std::array<float, kDiffusionLevels> diffusionSigmas(const DiffusionSettings& d, float factor);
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

} // namespace PAVO
