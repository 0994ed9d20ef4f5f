#pragma once

#include "modules/TessalineModulesSettings.h"

namespace PAVO {

/// The region of interest of a width × height frame in pixels, for the input
/// and output kernels.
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
RoiParams computeRoiParams(const ConformSettings& conform, int width, int height);

} // namespace PAVO
