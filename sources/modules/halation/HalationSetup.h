#pragma once
// What the halation stage works out on the host for a frame: the radii of its
// two blurs and the values its kernels read. Plain C++, whichever back end
// runs the kernels.

#include "modules/halation/HalationKernels.h"
#include "modules/halation/HalationSettings.h"

#include <array>

namespace PAVO {

/// The spread blur (spatialStrength × factor) and the soft blur (0.76 × factor).
std::array<float, 2> halationSigmas(const HalationSettings& h, float factor);

/// The tint: HSV with hue h (turns) = Δ hue + 0.122 + hue fine tune, plus 1
/// when negative, modulo 1; saturation Δ sat; value Δ brightness.
Rgb halationTint(float deltaHue, float hueFine, float deltaSat, float deltaBrightness);
/// The frame's values of the halation kernels.
HalationParams halationParams(const HalationSettings& h);

} // namespace PAVO
