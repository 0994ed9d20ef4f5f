#pragma once
// The halation block of the render settings: plain data, copied into kernel launch arguments on both back ends.

#include <cstdint>

namespace PAVO {

/// The halation block of the render settings.
struct HalationSettings {
    bool enabled;
    float spatialStrength; ///< blur radius
    float blend;
    float deltaSat;
    float deltaHue;
    float hueFine;
    float deltaBrightness;
    float midtonesProtect;
    float highlightSepBoost;
    bool showSelection;
    float highlightSeparation;
};

} // namespace PAVO
