#pragma once
// The chromaticities of the RGB colour spaces the effect knows by their
// primaries: plain constexpr data on nothing but C++, read by the colour
// matrices and by what image files say of their primaries.

namespace PAVO::color_matrix {

/// A chromaticity (x, y).
struct Chromaticity {
    double x, y;
};

/// The primaries and the white of an RGB colour space.
struct Primaries {
    Chromaticity red, green, blue, white;
};

/// ACES AP1 with the ACES white.
inline constexpr Primaries kAp1Primaries{{0.713, 0.293}, {0.165, 0.830}, {0.128, 0.044}, {0.32168, 0.33767}};
/// Rec.709 (and sRGB) with D65.
inline constexpr Primaries kRec709Primaries{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
/// Rec.2020 (and Rec.2100) with D65.
inline constexpr Primaries kRec2020Primaries{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290}};

} // namespace PAVO::color_matrix
