#pragma once
// The spatial equalizer block of the render settings: plain data, copied into kernel launch arguments on both back
// ends.

#include <cstdint>

namespace PAVO {

/// The spatial equalizer block; its kernels receive only this record.
struct freqSepModuleSettings {
    bool enabled;
    float gain1_1, gain1_2, gain1_4, gain1_8, gain1_16, gain1_32; ///< finest to coarsest zone
    float threshold;                                              ///< base blur radius of the band split
    bool showZone;
    int32_t showZoneInt; ///< zone 1..6
    float blur1_1, blur1_2, blur1_4, blur1_8, blur1_16, blur1_32;
    bool toneSelectBool;
    float toneSelectVal;
    float toneSelectGamma;
    float lumaBlend;
};

} // namespace PAVO
