#pragma once

#include "ofxhost/ImageBuffer.h"

namespace ofxhost {

/// The length of a side `full` pixels long at render scale `scale` (0 < scale
/// ≤ 1), as hosts size their proxies: rounded to the nearest pixel, at least 1.
int reducedLength(int full, double scale);

/// An RGBA float image at render scale `scale`, as a host delivers it to a
/// reduced-scale render: the whole picture in reducedLength() pixels per side,
/// each the average of the source area it covers (partly covered pixels by
/// their share), every channel alike.
ImageBuffer areaReduced(const ImageBuffer& image, double scale);

} // namespace ofxhost
