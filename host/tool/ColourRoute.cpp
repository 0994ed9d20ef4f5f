#include "ColourRoute.h"

#include <kernels/Primaries.h>
#include <modules/colorManagement/Encodings.h>

namespace render {

namespace {

namespace matrix = PAVO::color_matrix;

std::array<float, 8> chromaticitiesOf(const matrix::Primaries& p) {
    return {static_cast<float>(p.red.x),   static_cast<float>(p.red.y),  static_cast<float>(p.green.x),
            static_cast<float>(p.green.y), static_cast<float>(p.blue.x), static_cast<float>(p.blue.y),
            static_cast<float>(p.white.x), static_cast<float>(p.white.y)};
}

/// Multiplies every pixel's RGB by `m` (in double precision); alpha is kept.
std::function<void(ofxhost::ImageBuffer&)> matrixStep(const matrix::Matrix& m) {
    return [m](ofxhost::ImageBuffer& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                float* p = image.pixel(x, y);
                const matrix::Vector rgb = matrix::apply(m, {{p[0], p[1], p[2]}});
                for (int c = 0; c < 3; ++c) p[c] = static_cast<float>(rgb.v[c]);
            }
    };
}

} // namespace

ColourTag tagOf(int encoding) {
    const PAVO::EncodingEntry& e = PAVO::kEncodings[encoding];
    ColourTag tag{e.name, std::nullopt, e.dpxTransfer, e.dpxColorimetric};
    if (const PAVO::GamutPrimaries* gamut = PAVO::primariesOf(e.gamut))
        tag.chromaticities = chromaticitiesOf(gamut->primaries);
    return tag;
}

ColourRoute builtInRoute(int effectEncoding, bool ap0) {
    if (effectEncoding < 0) return {effectEncoding, {}, {}, {}};
    if (!ap0) return {effectEncoding, {}, {}, tagOf(effectEncoding)};
    // AP0 and AP1 share the ACES white: the matrix is the primaries' alone.
    const matrix::Matrix toAp1 = matrix::rgbToAp1(matrix::kAp0Primaries);
    return {PAVO::kAcesCg, matrixStep(toAp1), matrixStep(matrix::inverse(toAp1)),
            ColourTag{"ACES2065-1", chromaticitiesOf(matrix::kAp0Primaries), "Linear", ""}};
}

} // namespace render
