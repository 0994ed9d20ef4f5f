#pragma once
// Pictures a person can look at: an image in one of the effect's encodings
// shown through the sRGB display transform.

#include <ofxhost/ImageBuffer.h>

namespace render {

/// `image`, whose pixels are in entry `encoding` of the encodings' registry
/// (the effect's "i/o colorspace" option), as sRGB display values: decoded by
/// the effect's own maths into its working space and encoded as sRGB
/// (IEC 61966-2-1, Rec.709 primaries), as the effect would write them for an
/// sRGB display. Values beyond the display's range stay as they are; the
/// picture's writer clips them.
ofxhost::ImageBuffer displayPicture(const ofxhost::ImageBuffer& image, int encoding);

} // namespace render
