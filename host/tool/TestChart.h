#pragma once

#include <ofxhost/ImageBuffer.h>

namespace render {

/// The built-in test chart (input "builtin:chart"): an RGBA float image in
/// OpenFX row order with values like a camera log encoding, mostly in 0..1.
/// Seen top to bottom: a grey ramp from 0 to 1; two rows of six colour
/// patches; a band of fine detail (line pairs of 1, 2 and 4 pixels and a zone
/// plate); and a dark band with small highlights from 1.1 to 2.0. Alpha is 1.
ofxhost::ImageBuffer makeTestChart(int width = 1920, int height = 1080);

} // namespace render
