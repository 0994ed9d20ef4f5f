#pragma once
// The first and last kernels of every frame, and the in-place linearisation of
// a working image:
// - k_initModule decodes the host's source (camera encoding) into the ACEScct
//   working image, filling the region-of-interest bars with the nearest
//   picture pixels so that blurs do not pull the bars into the picture;
// - k_outModule encodes the working image back into the camera encoding,
//   blends it with the source by the source alpha and paints the bars.

#include "GPU/kernels/ColorManagement.h"
#include "modules/TessalineModulesSettings.h"

namespace PAVO {

// ---------------------------------------------------------------------------
// Region of interest. The picture spans rows top … height − bottom and
// columns left … width − right (both ends included), with top = vertical
// margin + vertical offset, bottom = vertical margin − vertical offset, and
// likewise left and right; a margin below 1 means no bars on that axis.

/// Whether the region of interest pads and paints this render: reduced-quality
/// previews and thumbnails show neither.
TESSALINE_HD bool regionShown(const TessalineModulesSettings& settings, const RoiParams& roi) {
    return roi.active && !settings.reducedRender && !settings.thumbnailRender;
}

/// The bar sizes on each side once the picture is offset.
struct RegionEdges {
    int top, bottom, left, right;
};

TESSALINE_HD RegionEdges regionEdges(const RoiParams& roi) {
    return {roi.verticalMargin + roi.verticalOffset, roi.verticalMargin - roi.verticalOffset,
            roi.horizontalMargin + roi.horizontalOffset, roi.horizontalMargin - roi.horizontalOffset};
}

/// Whether pixel (x, y) of a width × height frame lies in a bar.
TESSALINE_HD bool inRegionBar(const RoiParams& roi, int width, int height, int x, int y) {
    const RegionEdges e = regionEdges(roi);
    return (roi.verticalMargin >= 1 && (y < e.top || height - y < e.bottom)) ||
           (roi.horizontalMargin >= 1 && (x < e.left || width - x < e.right));
}

/// Index in the packed source of the picture pixel nearest to (x, y): the pixel
/// itself inside the picture, else the nearest picture row and column.
TESSALINE_HD int regionSourceIndex(const RoiParams& roi, int width, int height, int x, int y) {
    const RegionEdges e = regionEdges(roi);
    int sy = y;
    if (roi.verticalMargin >= 1) sy = y < e.top ? e.top : (height - y < e.bottom ? height - e.bottom : y);
    int sx = x;
    if (roi.horizontalMargin >= 1) sx = x < e.left ? e.left : (width - x < e.right ? width - e.right : x);
    return sy * width + sx;
}

// ---------------------------------------------------------------------------
// Source alpha.

/// The processed pixel applied in proportion to the source alpha:
/// s + alpha · (p − s) per channel, and the source alpha passed through. A
/// channel keeps its exact source value where p equals it or alpha is 0, so
/// that untouched and transparent pixels come out bit for bit, infinities included.
TESSALINE_HD float4 blendBySourceAlpha(const float4& source, const float4& processed) {
    const Rgb s = rgbOf(source);
    const Rgb p = rgbOf(processed);
    const Rgb alpha = splat<Rgb>(source.w);
    return withAlpha(select((p == s) | (alpha == 0.f), s, s + alpha * (p - s)), source.w);
}

/// The red value of the bars when they are shown: the working grey ACEScct 0.5
/// in the camera encoding (0.5 itself for the working encoding).
TESSALINE_HD float shownBarValue(int encoding) {
    return workingToCamera(make_float4(0.5f, 0.5f, 0.5f, 1.f), encoding).x;
}

// ---------------------------------------------------------------------------
// Kernels.

/// The input stage: source (camera encoding, packed rows) → workImage (ACEScct,
/// AP1) and destination, both at (x, y). Outside the region of interest the
/// nearest picture pixel is read instead. The working encoding without gamut
/// compression is copied bit for bit.
struct k_initModule {
    int width, height;
    const float4* source;
    float4* destination;
    gpu::Surface<float4> workImage;
    TessalineModulesSettings settings;
    RoiParams roi;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const int encoding = cameraEncodingIndex(settings.colorManagement.cmsChoice);
        const bool compress = settings.colorManagement.rgcEnabled;
        const int i = y * width + x;
        const float4 pixel = source[regionShown(settings, roi) ? regionSourceIndex(roi, width, height, x, y) : i];
        const float4 working = encoding == 0 && !compress ? pixel : cameraToWorking(pixel, encoding, compress);
        workImage.write(x, y, working);
        destination[i] = working;
    }
};

/// The output stage: workImage (ACEScct, AP1) → camera encoding, blended with
/// the source by its alpha into destination; then, when the region of interest
/// is shown, bar pixels become (v, 0, 0, 1), v = 0 or, with "show image
/// borders", the working grey in the camera encoding.
struct k_outModule {
    int width, height;
    gpu::Surface<float4> workImage;
    const float4* source;
    float4* destination;
    TessalineModulesSettings settings;
    RoiParams roi;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const int encoding = cameraEncodingIndex(settings.colorManagement.cmsChoice);
        const int i = y * width + x;
        if (regionShown(settings, roi) && inRegionBar(roi, width, height, x, y)) {
            destination[i] = make_float4(settings.conform.roiShow ? shownBarValue(encoding) : 0.f, 0.f, 0.f, 1.f);
            return;
        }
        destination[i] = blendBySourceAlpha(source[i], workingToCamera(workImage.read(x, y), encoding));
    }
};

/// ACEScct → linear AP1 in place; alpha is kept.
struct k_linearization {
    gpu::Surface<float4> image;

    TESSALINE_DEVICE void operator()(int x, int y) const { image.write(x, y, acescctToLinear(image.read(x, y))); }
};

} // namespace PAVO
