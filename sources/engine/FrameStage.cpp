#include "engine/FrameStage.h"

#include "common/GPU/Launch.h"
#include "engine/FrameKernels.h"

namespace PAVO {

namespace {
/// Calls `visit.template operator()<flag>()` with `flag` as a compile-time constant.
template <class Visitor>
void withFlag(bool flag, Visitor&& visit) {
    if (flag)
        visit.template operator()<true>();
    else
        visit.template operator()<false>();
}
} // namespace

RegionUse regionUse(const RoiParams& roi, const TessalineModulesSettings& settings, int width, int height) {
    return {roi.active && !isPreview(settings), pictureBounds(roi, width, height), settings.globalSettings.roiShow};
}

void launchInputStage(gpu::Stream stream, const HostFrame& frame, const TexSurf& work,
                      const ColorManagementSettings& colour, const RegionUse& region, bool textureStagesFollow) {
    withCameraEncoding(colour.cmsChoice, [&]<int Encoding>() {
        withFlag(colour.rgcEnabled, [&]<bool Compress>() {
            withFlag(region.shown, [&]<bool Padded>() {
                withFlag(textureStagesFollow, [&]<bool Limited>() {
                    gpu::launch2D(
                        stream, frame.width, frame.height,
                        k_initModule<Encoding, Compress, Padded, Limited>{frame.sourceImage(), frame.destinationImage(),
                                                                          work.surface<float4>(), region.picture});
                });
            });
        });
    });
}

void launchOutputStage(gpu::Stream stream, const HostFrame& frame, const TexSurf& work,
                       const ColorManagementSettings& colour, const RegionUse& region) {
    withCameraEncoding(colour.cmsChoice, [&]<int Encoding>() {
        const float barRed = region.showBorders ? shownBarRed<Encoding>() : 0.f;
        withFlag(region.shown, [&]<bool Bars>() {
            gpu::launch2D(stream, frame.width, frame.height,
                          k_outModule<Encoding, Bars>{work.surface<float4>(), frame.sourceImage(),
                                                      frame.destinationImage(), region.picture, barRed});
        });
    });
}

} // namespace PAVO
