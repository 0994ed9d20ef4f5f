#pragma once
// The module's settings block at its parameters' defaults, the module switched
// on, as the settings record holds it: written out here once for its stage
// tests and the benchmarks.

#include "modules/diffusion/DiffusionSettings.h"

namespace texture_defaults {

inline PAVO::DiffusionSettings diffusion() {
    PAVO::DiffusionSettings d{};
    d.enabled = true;
    d.radius = 5.f, d.strength = 1.f, d.haloVsFlare = 0.5f;
    d.radiusGrowth = 2.f, d.levelFalloff = 2.f; // halo vs flare 0.5
    d.highlightSeparation = 8.f, d.highlightSepBoost = 5.f, d.saturationBoost = 1.f;
    return d;
}

} // namespace texture_defaults
