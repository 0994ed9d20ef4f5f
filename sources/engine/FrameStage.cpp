#include "engine/FrameStage.h"

#include "common/GPU/Kernel/PixelMap.h"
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
    withEncoding(colour.cmsChoice, [&]<int Encoding>() {
        withFlag(colour.rgcEnabled, [&]<bool Compress>() {
            withFlag(textureStagesFollow, [&]<bool Limited>() {
                const k_initModule<Encoding, Compress, Limited> decode;
                const gpu::Surface<float4> working = work.surface<float4>();
                if (region.shown)
                    gpu::launch2D(stream, frame.width, frame.height,
                                  gpu::pixelMap(decode, working, PaddedSource{frame.sourceImage(), region.picture}));
                else
                    gpu::launch2D(stream, frame.width, frame.height,
                                  gpu::pixelMap(decode, working, frame.sourceImage()));
            });
        });
    });
}

void launchOutputStage(gpu::Stream stream, const HostFrame& frame, const TexSurf& work,
                       const ColorManagementSettings& colour, const RegionUse& region) {
    withEncoding(colour.cmsChoice, [&]<int Encoding>() {
        const float barRed = region.showBorders ? shownBarRed<Encoding>() : 0.f;
        withFlag(region.shown, [&]<bool Bars>() {
            gpu::launch2D(stream, frame.width, frame.height,
                          gpu::pixelMap(k_outModule<Encoding, Bars>{region.picture, barRed}, frame.destinationImage(),
                                        work.surface<float4>(), frame.sourceImage()));
        });
    });
}

} // namespace PAVO
