#pragma once
// The input and output stages of every frame: the host's source decoded into
// the working image, and the working image encoded back into the destination.
// Each picks, once per frame, the kernel instance for its camera encoding and
// region choice.

#include "common/GPU/TexSurf.h"
#include "engine/TessalineModulesSettings.h"
#include "modules/globalSettings/Region.h"

namespace PAVO {

/// The host's images of a frame: packed width × height RGBA float rows.
struct HostFrame {
    int width, height;
    const float4* source;
    float4* destination;

    gpu::PackedImage<const float4> sourceImage() const { return {source, width, height}; }
    gpu::PackedImage<float4> destinationImage() const { return {destination, width, height}; }
};

/// How the region of interest shows in a frame: inactive, reduced-quality and
/// thumbnail renders neither pad nor paint.
struct RegionUse {
    bool shown;
    PictureBounds picture;
    bool showBorders; ///< bars painted in the working grey instead of black
};

/// How `roi` shows in a width × height render with `settings`.
RegionUse regionUse(const RoiParams& roi, const TessalineModulesSettings& settings, int width, int height);

/// k_initModule: source → work and destination, padding outside the picture
/// when the region is shown; with `textureStagesFollow`, working values are
/// limited to the working range, so that no broken pixel spreads.
void launchInputStage(gpu::Stream stream, const HostFrame& frame, const TexSurf& work,
                      const ColorManagementSettings& colour, const RegionUse& region, bool textureStagesFollow);

/// k_outModule: work → destination, with the bars when the region is shown.
void launchOutputStage(gpu::Stream stream, const HostFrame& frame, const TexSurf& work,
                       const ColorManagementSettings& colour, const RegionUse& region);

} // namespace PAVO
