#pragma once
// The diffusion block of the render settings: plain data, copied into kernel launch arguments on both back ends.

#include <cstdint>

namespace PAVO {

/// The diffusion block of the render settings.
struct DiffusionSettings {
    bool enabled;
    float radius;
    float strength;
    float radiusGrowth; ///< haloVsFlare^1.8073549 * 2.8 + 1.2
    float levelFalloff; ///< (1 - haloVsFlare)^1.4150375 * 1.6 + 1.4
    float haloVsFlare;
    bool enhanceEnabled;
    float highlightSeparation;
    float highlightSepBoost;
    float saturationBoost;
    float colorTemp;
};

} // namespace PAVO
