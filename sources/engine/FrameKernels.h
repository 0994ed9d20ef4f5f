#pragma once
// The first and last kernels of every frame, one instance per camera encoding
// and region choice (decided once per frame on the host):
// - k_initModule decodes the host's source (camera encoding) into the ACEScct
//   working image; with the region of interest padded, pixels in the bars take
//   the nearest picture pixel, so that blurs do not pull the bars in;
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

/// The input stage: source (camera encoding `Encoding`, packed rows) →
/// workImage (ACEScct, AP1) and destination. With `Padded`, pixels outside the
/// picture read the nearest picture pixel instead; with `Limited` (texture
/// stages follow), working values are limited to the working range.
template <int Encoding, bool Compress, bool Padded, bool Limited>
struct k_initModule {
    gpu::PackedImage<const float4> source;
    gpu::PackedImage<float4> destination;
    gpu::Surface<float4> workImage;
    PictureBounds picture;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const PixelCoord read = Padded ? nearestPicturePixel(picture, x, y) : PixelCoord{x, y};
        const float4 decoded = cameraToWorking<Encoding, Compress>(source.read(read.x, read.y));
        const float4 working = Limited ? limitToWorkingRange(decoded) : decoded;
        workImage.write(x, y, working);
        destination.write(x, y, working);
    }
};

/// The output stage: workImage (ACEScct, AP1) → camera encoding `Encoding`,
/// blended with the source by its alpha into destination. With `Bars`, pixels
/// outside the picture become (barRed, 0, 0, 1).
template <int Encoding, bool Bars>
struct k_outModule {
    gpu::Surface<float4> workImage;
    gpu::PackedImage<const float4> source;
    gpu::PackedImage<float4> destination;
    PictureBounds picture;
    float barRed;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const float4 out = blendBySourceAlpha(source.read(x, y), workingToCamera<Encoding>(workImage.read(x, y)));
        destination.write(x, y, select(Bars && !inPicture(picture, x, y), make_float4(barRed, 0.f, 0.f, 1.f), out));
    }
};

/// The red value of shown bars: the working grey ACEScct 0.5 in the camera
/// encoding `Encoding` (0.5 itself for the working encoding).
template <int Encoding>
float shownBarRed() {
    return workingToCamera<Encoding>(make_float4(0.5f, 0.5f, 0.5f, 1.f)).x;
}

} // namespace PAVO
