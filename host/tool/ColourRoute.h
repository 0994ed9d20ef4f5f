#pragma once
// How colour goes through a render: the encoding the effect renders in, what
// the host does to the pixels around the effect, and what the output files
// state, so that a second pass reads them as the first did.

#include "ImageFiles.h"

#include <ofxhost/ImageBuffer.h>

#include <functional>

namespace render {

struct ColourRoute {
    /// The entry of the encodings' registry the effect renders in (its "i/o
    /// colorspace"); -1 for an effect without encodings, whose files hold its values.
    int effectEncoding = 0;
    /// Turns a frame's pixels into what the effect takes, in place; none: they are taken as they are.
    std::function<void(ofxhost::ImageBuffer&)> toEffect;
    /// Turns the effect's output into the output file's pixels; none: written as they are.
    std::function<void(ofxhost::ImageBuffer&)> fromEffect;
    /// What the output files state.
    ColourTag output;
};

/// What a file written in entry `encoding` of the registry states: its name,
/// an EXR file's chromaticities where the registry knows the gamut's
/// primaries, a DPX file's codes where DPX has them.
ColourTag tagOf(int encoding);

/// The route without a colour-management config: the effect renders in
/// `effectEncoding` and the files hold it; files in ACES2065-1 (`ap0`) are
/// turned into ACEScg for the effect by the primaries' matrix, and back.
ColourRoute builtInRoute(int effectEncoding, bool ap0);

} // namespace render
