#include "modules/diffusion/DiffusionStage.h"

#include <cmath>

namespace PAVO {

std::array<float, kDiffusionLevels> diffusionSigmas(const DiffusionSettings& d, float factor) {
    std::array<float, kDiffusionLevels> sigmas{};
    for (int i = 0; i < kDiffusionLevels; ++i)
        sigmas[i] = d.radius * std::pow(d.radiusGrowth, static_cast<float>(i)) * factor;
    return sigmas;
}

bool diffusionRadiiChanged(const DiffusionSettings& a, const DiffusionSettings& b) {
    return a.radius != b.radius || a.radiusGrowth != b.radiusGrowth || a.haloVsFlare != b.haloVsFlare;
}

StageOutcome DiffusionStage::run(const StageRun&, const DiffusionSettings&) const { return StageOutcome::Continue; }

} // namespace PAVO
