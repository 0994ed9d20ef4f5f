#pragma once
// The block of the conform settings (module "globalSettings") in the render settings: plain data, copied into
// kernel launch arguments on both back ends.

#include <cstdint>

namespace PAVO {

/// The conform settings of a frame: the resolution factor and the region of interest.
struct GlobalSettings {
    float resolutionFactor; ///< multiplies every spatial radius; 1 = no scaling
    bool roiActive;
    float roiRatio; ///< output aspect ratio
    float roiZoom;
    float roiOffsetWidth;
    float roiOffsetHeight;
    bool roiShow;
};

} // namespace PAVO
