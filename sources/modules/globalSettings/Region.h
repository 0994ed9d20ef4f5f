#pragma once
// The region of interest of a frame: its margins and offsets, computed on the
// host from the conform block, and the picture rectangle inside the bars that
// the input and output kernels read.

#include "common/GPU/Kernel/Device.h"
#include "modules/globalSettings/GlobalSettings.h"

namespace PAVO {

/// The region of interest in pixels, computed from the conform block and the
/// image size. The ratio, zoom, offsets and size are kept so that the pipeline
/// notices a change.
struct RoiParams {
    bool active;
    int32_t verticalMargin;
    int32_t horizontalMargin;
    int32_t verticalOffset;
    int32_t horizontalOffset;
    float roiRatio;
    float roiZoom;
    float roiOffsetWidth;
    float roiOffsetHeight;
    int32_t imageWidth;
    int32_t imageHeight;
};

/// The region of interest of a width × height frame in pixels.
///
/// Inactive (all zero, zoom 1) unless the conform block has it in force with a
/// usable ratio (> 0), zoom (≥ 1) and finite offsets. Otherwise the ratio, zoom,
/// offsets and frame size are copied, and: the vertical margin is
/// floor((height − h / zoom) / 2) with h = width / ratio for a ratio wider than
/// the frame, else h = height; the horizontal margin is
/// floor((width − height · ratio / zoom) / 2). A margin is computed only when
/// its axis is cropped (ratio wider resp. narrower than the frame), zoomed or
/// offset; a margin below 1 is 0. Each offset is floor(size · offset fraction),
/// limited to ± its margin.
RoiParams computeRoiParams(const GlobalSettings& conform, int width, int height);

/// The picture between the bars: columns left … right and rows top … bottom,
/// both ends included, always inside the frame.
struct PictureBounds {
    int left, top, right, bottom;
};

/// The picture of a width × height frame under `roi`: with a margin of at
/// least 1 on an axis, the bars there are margin + offset before the picture
/// and margin − offset after it (top = margin + offset, bottom = height −
/// (margin − offset), likewise across); without, the picture spans the axis.
/// An inactive region is the whole frame.
PictureBounds pictureBounds(const RoiParams& roi, int width, int height);

/// Whether (x, y) lies in the picture rather than in a bar (without
/// short-circuits, so that a row loop stays branch-free).
TESSALINE_HD bool inPicture(const PictureBounds& p, int x, int y) {
    return (x >= p.left) & (x <= p.right) & (y >= p.top) & (y <= p.bottom);
}

struct PixelCoord {
    int x, y;
};

/// The picture pixel nearest to (x, y): the pixel itself inside the picture.
TESSALINE_HD PixelCoord nearestPicturePixel(const PictureBounds& p, int x, int y) {
    return {x < p.left ? p.left : (x > p.right ? p.right : x), y < p.top ? p.top : (y > p.bottom ? p.bottom : y)};
}

} // namespace PAVO
