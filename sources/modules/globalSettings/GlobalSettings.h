#pragma once
// The block of the conform settings (module "globalSettings") in the render settings: plain data, copied into
// kernel launch arguments on both back ends.

#include <cstdint>

namespace PAVO {

/// The conform settings of a frame: the resolution factor and the region of interest.
struct GlobalSettings {
    float resolutionFactor;    ///< multiplies every spatial radius; 1 = no scaling
    bool resolutionFromHeight; ///< "auto": the render takes the factor from the frame's height
    bool roiActive;
    float roiRatio; ///< output aspect ratio
    float roiZoom;
    float roiOffsetWidth;
    float roiOffsetHeight;
    bool roiShow;
    bool previewTextures; ///< reduced-scale previews and thumbnails run the texture stages
};

} // namespace PAVO
