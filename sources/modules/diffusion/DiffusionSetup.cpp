#include "modules/diffusion/DiffusionSetup.h"

#include "kernels/ColorMatrices.h"

#include <algorithm>
#include <cmath>

namespace PAVO {

std::array<float, kDiffusionLevels> diffusionSigmas(const DiffusionSettings& d, float factor) {
    std::array<float, kDiffusionLevels> sigmas{};
    for (int i = 0; i < kDiffusionLevels; ++i)
        sigmas[i] = d.radius * std::pow(d.radiusGrowth, static_cast<float>(i)) * factor;
    return sigmas;
}

std::array<float, kDiffusionLevels> diffusionWeights(const DiffusionSettings& d) {
    std::array<float, kDiffusionLevels> weights{};
    for (int i = 0; i < kDiffusionLevels; ++i) weights[i] = 0.142f / std::pow(d.levelFalloff, static_cast<float>(i));
    return weights;
}

namespace {
/// The Bradford cone response of D65.
constexpr color_matrix::Vector kD65Cone{{0.9414285, 1.0404637, 1.0889952}};
} // namespace

DaylightWhite daylightWhite(float colorTemp) {
    const double kelvin = 1e6 / (static_cast<double>(colorTemp) + 153.846);
    const double t = 1.000556 * kelvin;
    const double t2 = t * t, t3 = t2 * t;
    const double x = t > 7000.0 ? -2.0064e9 / t3 + 1.9018e6 / t2 + 247.48 / t + 0.23704
                                : -4.607e9 / t3 + 2.9678e6 / t2 + 99.11 / t + 0.244063;
    return {kelvin, x, -3.0 * x * x + 2.87 * x - 0.275};
}

Mat3 colourTemperatureMatrix(float colorTemp) {
    using namespace color_matrix;
    const DaylightWhite white = daylightWhite(colorTemp);
    Matrix adaptation = kIdentity;
    if (!(white.x == 0.3127 && white.y == 0.329)) {
        const double y = std::max(white.y, 1e-10);
        adaptation = bradfordAdaptation(bradfordCone({{white.x / y, 1.0, (1.0 - white.x - white.y) / y}}), kD65Cone);
    }
    // AP1 → XYZ (ACES white) → D65 → adapted → ACES white → AP1.
    const Matrix toXyz = product(widen(ACESD60_2_D65_CAT), widen(AP1_2_XYZ_MAT));
    const Matrix fromXyz = product(widen(XYZ_2_AP1_MAT), widen(D65_2_ACESD60_CAT));
    return narrow(product(fromXyz, product(adaptation, toXyz)));
}

} // namespace PAVO
