#pragma once
// The first and last kernels of every frame, pixel maps (common/GPU/Kernel/PixelMap.h),
// one instance per camera encoding and region choice (decided once per frame
// on the host):
// - k_initModule decodes the host's source (camera encoding) into the ACEScct
//   working image; with the region of interest padded, pixels in the bars take
//   the nearest picture pixel;
// - k_outModule encodes the working image back into the camera encoding,
//   blends it with the source by the source alpha and, when the bars are
//   shown, paints them.

#include "modules/colorManagement/CameraEncodings.h"
#include "modules/globalSettings/Region.h"

namespace PAVO {

/// The processed pixel applied in proportion to the source alpha:
/// s + alpha · (p − s) per channel, and the source alpha passed through. A
/// channel keeps its exact source value where p equals it, alpha is 0 or the
/// source is not finite, so that untouched, transparent and broken pixels come
/// out bit for bit.
TESSALINE_HD float blendChannel(float s, float p, float alpha) {
    const bool finite = (s - s) == 0.f;
    return select((p == s) | (alpha == 0.f) | !finite, s, s + alpha * (p - s));
}
TESSALINE_HD float4 blendBySourceAlpha(const float4& source, const float4& processed) {
    // Channel by channel: written with RGB lanes, GCC leaves this loop scalar.
    const float a = source.w;
    return make_float4(blendChannel(source.x, processed.x, a), blendChannel(source.y, processed.y, a),
                       blendChannel(source.z, processed.z, a), a);
}

/// The input stage, a pixel map: source pixel (camera encoding `Encoding`) →
/// working pixel (ACEScct, AP1) of workImage. With `Limited` (texture stages
/// follow), working values are limited to the working range.
template <int Encoding, bool Compress, bool Limited>
struct k_initModule {
    TESSALINE_DEVICE float4 operator()(int, int, const float4& source) const {
        const float4 decoded = cameraToWorking<Encoding, Compress>(source);
        return Limited ? limitToWorkingRange(decoded) : decoded;
    }
};

/// The source as the input stage reads it with the region of interest padded:
/// pixels outside the picture read the nearest picture pixel, so that blurs do
/// not pull the bars in.
struct PaddedSource {
    gpu::PackedImage<const float4> source;
    PictureBounds picture;

    TESSALINE_DEVICE float4 read(int x, int y) const {
        const PixelCoord nearest = nearestPicturePixel(picture, x, y);
        return source.read(nearest.x, nearest.y);
    }
};

/// The output stage, a pixel map: working pixel (ACEScct, AP1) → camera
/// encoding `Encoding`, blended with the source pixel by its alpha. With
/// `Bars`, pixels outside the picture become (barRed, 0, 0, 1).
template <int Encoding, bool Bars>
struct k_outModule {
    PictureBounds picture;
    float barRed;

    TESSALINE_DEVICE float4 operator()(int x, int y, const float4& working, const float4& source) const {
        const float4 out = blendBySourceAlpha(source, workingToCamera<Encoding>(working));
        return select(Bars && !inPicture(picture, x, y), make_float4(barRed, 0.f, 0.f, 1.f), out);
    }
};

/// The red value of shown bars: the working grey ACEScct 0.5 in the camera
/// encoding `Encoding` (0.5 itself for the working encoding).
template <int Encoding>
float shownBarRed() {
    return workingToCamera<Encoding>(make_float4(0.5f, 0.5f, 0.5f, 1.f)).x;
}

} // namespace PAVO
