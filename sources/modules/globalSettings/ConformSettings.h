#pragma once
// The conform block of the render settings: plain data, copied into kernel launch arguments on both back ends.

#include <cstdint>

namespace PAVO {

/// The conform block of the render settings.
struct ConformSettings {
    float resolutionFactor; ///< multiplies every spatial radius; 1 = no scaling
    bool roiActive;
    float roiRatio; ///< output aspect ratio
    float roiZoom;
    float roiOffsetWidth;
    float roiOffsetHeight;
    bool roiShow;
};

} // namespace PAVO
