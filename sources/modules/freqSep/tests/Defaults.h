#pragma once
// The module's settings block at its parameters' defaults, the module switched
// on, as the settings record holds it: written out here once for its stage
// tests and the benchmarks.

#include "modules/freqSep/FreqSepSettings.h"

namespace texture_defaults {

inline PAVO::freqSepModuleSettings freqSep() {
    PAVO::freqSepModuleSettings f{};
    f.enabled = true;
    f.threshold = 4.f;
    f.showZoneInt = 1;
    f.blur1_1 = 0.165f, f.blur1_2 = 0.9f, f.blur1_4 = 2.f, f.blur1_8 = 4.f, f.blur1_16 = 10.f, f.blur1_32 = 17.f;
    f.toneSelectBool = true, f.toneSelectVal = 20.f, f.toneSelectGamma = 2.4f, f.lumaBlend = 0.5f;
    return f;
}

} // namespace texture_defaults
