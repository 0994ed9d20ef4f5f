#pragma once
// The module's settings block at its parameters' defaults, the module switched
// on, as the settings record holds it: written out here once for its stage
// tests and the benchmarks.

#include "modules/halation/HalationSettings.h"

namespace texture_defaults {

inline PAVO::HalationSettings halation() {
    return PAVO::HalationSettings{.enabled = true,
                                  .spatialStrength = 2.f,
                                  .blend = 1.f,
                                  .deltaSat = 0.418f,
                                  .deltaHue = 0.f,
                                  .hueFine = 0.f,
                                  .deltaBrightness = 0.806f,
                                  .midtonesProtect = 0.7f,
                                  .highlightSepBoost = 3.f,
                                  .showSelection = false,
                                  .highlightSeparation = 8.f};
}

} // namespace texture_defaults
