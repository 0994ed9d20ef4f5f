#include "modules/globalSettings/Region.h"

#include <algorithm>
#include <cmath>

namespace PAVO {

namespace {

/// floor(extent / 2), or 0 when that leaves no whole pixel.
int32_t marginFor(float extent) {
    const float margin = std::floor(extent * 0.5f);
    return margin >= 1.f ? static_cast<int32_t>(margin) : 0;
}

/// floor(size · fraction) limited to ± margin.
int32_t offsetFor(int size, float fraction, int32_t margin) {
    const float offset = std::floor(static_cast<float>(size) * fraction);
    return static_cast<int32_t>(std::fmin(std::fmax(offset, static_cast<float>(-margin)), static_cast<float>(margin)));
}

} // namespace

RoiParams computeRoiParams(const GlobalSettings& conform, int width, int height) {
    RoiParams roi{.active = false,
                  .verticalMargin = 0,
                  .horizontalMargin = 0,
                  .verticalOffset = 0,
                  .horizontalOffset = 0,
                  .roiRatio = 0.f,
                  .roiZoom = 1.f,
                  .roiOffsetWidth = 0.f,
                  .roiOffsetHeight = 0.f,
                  .imageWidth = 0,
                  .imageHeight = 0};
    const float ratio = conform.roiRatio;
    const float zoom = conform.roiZoom;
    const bool usable = ratio > 0.f && std::isfinite(ratio) && zoom >= 1.f && std::isfinite(zoom) &&
                        std::isfinite(conform.roiOffsetWidth) && std::isfinite(conform.roiOffsetHeight);
    if (!conform.roiActive || !usable || width <= 0 || height <= 0) return roi;

    roi.active = true;
    roi.roiRatio = ratio;
    roi.roiZoom = zoom;
    roi.roiOffsetWidth = conform.roiOffsetWidth;
    roi.roiOffsetHeight = conform.roiOffsetHeight;
    roi.imageWidth = width;
    roi.imageHeight = height;

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float aspect = w / h;
    if (ratio > aspect || zoom > 1.f || conform.roiOffsetHeight != 0.f) {
        const float visibleHeight = ratio > aspect ? w / ratio : h;
        roi.verticalMargin = marginFor(h - visibleHeight / zoom);
        roi.verticalOffset = offsetFor(height, conform.roiOffsetHeight, roi.verticalMargin);
    }
    // The visible width is height · ratio even for a ratio wider than the frame,
    // where it exceeds the width and leaves no side bars unless zoomed.
    if (aspect > ratio || zoom > 1.f || conform.roiOffsetWidth != 0.f) {
        roi.horizontalMargin = marginFor(w - h * ratio / zoom);
        roi.horizontalOffset = offsetFor(width, conform.roiOffsetWidth, roi.horizontalMargin);
    }
    return roi;
}

PictureBounds pictureBounds(const RoiParams& roi, int width, int height) {
    PictureBounds p{0, 0, width - 1, height - 1};
    if (!roi.active) return p;
    // Limited to the frame, so that even a region of extreme zoom reads only
    // pixels of the frame.
    if (roi.horizontalMargin >= 1) {
        p.left = std::clamp(roi.horizontalMargin + roi.horizontalOffset, 0, width - 1);
        p.right = std::clamp(width - (roi.horizontalMargin - roi.horizontalOffset), p.left, width - 1);
    }
    if (roi.verticalMargin >= 1) {
        p.top = std::clamp(roi.verticalMargin + roi.verticalOffset, 0, height - 1);
        p.bottom = std::clamp(height - (roi.verticalMargin - roi.verticalOffset), p.top, height - 1);
    }
    return p;
}

} // namespace PAVO
