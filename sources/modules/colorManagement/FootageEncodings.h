#pragma once
// The encodings footage arrives in besides the camera logs: scene-linear
// (ACEScg, linear Rec.709), display (Rec.709 with BT.1886, sRGB) and HDR
// (Rec.2100 PQ and HLG). Each curve follows its published formula, mirrored
// below 0 and continued by the same formula above 1 without clipping, so that
// every finite value a grade produces comes back from a round trip. Their
// gamuts go to AP1 through matrices composed from the published primaries.

#include "kernels/ColorMatrices.h"

namespace PAVO {

// ---------------------------------------------------------------------------
// Gamuts (D65 white) to and from AP1, with a Bradford adaptation to the ACES
// white, each composed in double precision as one matrix.

/// Linear RGB of a gamut to and from linear AP1.
struct GamutMatrices {
    Mat3 toAp1;
    Mat3 fromAp1;
};

TESSALINE_CONSTANT GamutMatrices REC709_GAMUT{
    color_matrix::narrow(color_matrix::rgbToAp1(color_matrix::kRec709Primaries)),
    color_matrix::narrow(color_matrix::inverse(color_matrix::rgbToAp1(color_matrix::kRec709Primaries)))};
TESSALINE_CONSTANT GamutMatrices REC2020_GAMUT{
    color_matrix::narrow(color_matrix::rgbToAp1(color_matrix::kRec2020Primaries)),
    color_matrix::narrow(color_matrix::inverse(color_matrix::rgbToAp1(color_matrix::kRec2020Primaries)))};

// ---------------------------------------------------------------------------
// Display curves: a straight segment up to a break point and a power above
// it, on the magnitude of the value; the sign is kept.

/// One direction of a display curve, for a = |v|: lineSlope · a up to the
/// break point, scale · (slope · a + offset)^power + shift above it.
struct PowerSegments {
    float breakpoint;
    float lineSlope;
    float scale, slope, offset, power, shift;
};

/// Decode (signal → linear) and encode (linear → signal) of a display curve.
struct DisplayCurves {
    PowerSegments decode;
    PowerSegments encode;
};

/// sRGB (IEC 61966-2-1): v / 12.92 up to 0.04045, else ((v + 0.055) / 1.055)^2.4.
TESSALINE_CONSTANT DisplayCurves SRGB_CURVES{
    {0.04045f, static_cast<float>(1.0 / 12.92), 1.f, static_cast<float>(1.0 / 1.055), static_cast<float>(0.055 / 1.055),
     2.4f, 0.f},
    {0.0031308f, 12.92f, 1.055f, 1.f, 0.f, static_cast<float>(1.0 / 2.4), -0.055f}};

/// Rec.709 display (BT.1886 with a black of 0 and a white of 1): v^2.4.
TESSALINE_CONSTANT DisplayCurves BT1886_CURVES{{0.f, 0.f, 1.f, 1.f, 0.f, 2.4f, 0.f},
                                               {0.f, 0.f, 1.f, 1.f, 0.f, static_cast<float>(1.0 / 2.4), 0.f}};

/// One direction of a display curve for a = |v|.
template <class T>
TESSALINE_HD T displaySegments(const T& a, const PowerSegments& c) {
    const T curved = c.scale * fastExp2(c.power * fastLog2(c.slope * a + c.offset)) + c.shift;
    return select(a > c.breakpoint, curved, c.lineSlope * a);
}

/// Display signal → linear light, mirrored below 0; NaN stays NaN.
template <class T>
TESSALINE_HD T displayToLinear(const T& v, const DisplayCurves& c) {
    return withSignOf(limitToLargestFinite(displaySegments(magnitude(v), c.decode)), v);
}

/// Linear light → display signal, mirrored below 0; NaN stays NaN.
template <class T>
TESSALINE_HD T linearToDisplay(const T& x, const DisplayCurves& c) {
    return withSignOf(displaySegments(magnitude(x), c.encode), x);
}

// ---------------------------------------------------------------------------
// Rec.2100 PQ (SMPTE ST 2084). Linear 1.0 is 100 cd/m², as display-referred
// ACES and OCIO configurations take it: the signal's 1.0 (10000 cd/m²) is
// linear 100. Encoding reaches (c2 / c3)^m2 ≈ 1.9896 only at infinite light;
// signals at or beyond it decode to the largest finite float.

namespace pq {
inline constexpr double kM1 = 2610.0 / 16384.0;
inline constexpr double kM2 = 2523.0 / 4096.0 * 128.0;
inline constexpr double kC1 = 3424.0 / 4096.0;
inline constexpr double kC2 = 2413.0 / 4096.0 * 32.0;
inline constexpr double kC3 = 2392.0 / 4096.0 * 32.0;
/// Linear light at the signal's peak (10000 cd/m² in units of 100 cd/m²).
inline constexpr double kPeak = 100.0;
} // namespace pq

/// 1 − 2^u without rounding 2^u to float near 1: for |u ln 2| < 0.2 by the
/// series of −expm1 to the seventh power (relative error below 1e-10).
template <class T>
TESSALINE_HD T oneMinusExp2(const T& u) {
    const T w = u * 0.693147181f;
    const T series =
        w * (1.f +
             w * (0.5f + w * (0.166666667f + w * (0.0416666667f +
                                                  w * (0.00833333333f + w * (0.00138888889f + w * 0.000198412698f))))));
    return select(magnitude(w) < 0.2f, -series, 1.f - fastExp2(u));
}

/// PQ signal → linear light, mirrored below 0. With s = v^(1 / m2) = 1 − σ,
/// (s − c1) / (c2 − c3 s) = (K − σ) / (K + c3 σ) with K = 1 − c1 = c2 − c3:
/// computed from σ, since c3 = 18.7 multiplies every rounding of s near 1.
template <class T>
TESSALINE_HD T pqToLinear(const T& v) {
    constexpr float kLargestFinite = 3.40282347e38f;
    constexpr float kK = static_cast<float>(1.0 - pq::kC1);
    const T sigma = oneMinusExp2(static_cast<float>(1.0 / pq::kM2) * fastLog2(magnitude(v)));
    const T numerator = select(sigma > kK, splat<T>(0.f), kK - sigma);
    const T denominator = kK + static_cast<float>(pq::kC3) * sigma;
    const T light =
        static_cast<float>(pq::kPeak) * fastExp2(static_cast<float>(1.0 / pq::kM1) * fastLog2(numerator / denominator));
    return withSignOf(select(denominator <= 0.f, splat<T>(kLargestFinite), limitToLargestFinite(light)), v);
}

/// log2(1 − δ) for |δ| ≤ 0.17, without rounding 1 − δ to float: (2 / ln 2)
/// atanh(t) with t = −δ / (2 − δ), |t| ≤ 0.09, by its series to t⁷ (relative
/// error below 1e-9).
template <class T>
TESSALINE_HD T log2OneMinus(const T& delta) {
    const T t = -delta / (2.f - delta);
    const T t2 = t * t;
    return t * (2.88539008f + t2 * (0.961796694f + t2 * (0.577078016f + t2 * 0.412198583f)));
}

/// Linear light → PQ signal, mirrored below 0; infinite light gives the
/// curve's limit. The power m2 = 78.84 multiplies every rounding of
/// (c1 + c2 p) / (1 + c3 p) (p = Y^m1) by 79, so that ratio is taken as 1 − δ,
/// δ = (1 − c1)(1 − p) / (1 + c3 p) (c2 − c3 = 1 − c1), and its logarithm is
/// computed from δ.
template <class T>
TESSALINE_HD T linearToPq(const T& x) {
    const T a = limitToLargestFinite(magnitude(x));
    const T p = fastExp2(static_cast<float>(pq::kM1) * fastLog2(a * static_cast<float>(1.0 / pq::kPeak)));
    const T delta = static_cast<float>(1.0 - pq::kC1) * (1.f - p) / (1.f + static_cast<float>(pq::kC3) * p);
    return withSignOf(fastExp2(static_cast<float>(pq::kM2) * log2OneMinus(delta)), x);
}

// ---------------------------------------------------------------------------
// Rec.2100 HLG: the BT.2100 inverse OETF, which gives scene light E in 0..1,
// scaled so that the HLG reference white (signal 0.75, where BT.2408 places
// diffuse white) is scene-linear 1.0. An 18% grey card, which BT.2408 puts at
// signal 0.38, then lands at about 0.18 as on the camera encodings, and the
// signal's peak 1.0 at 3.774.

namespace hlg {
inline constexpr double kA = 0.17883277;
inline constexpr double kB = 1.0 - 4.0 * kA;
/// 0.5 − a ln(4a).
inline constexpr double kC = 0.559910729529562;
/// E of the reference white: (e^((0.75 − c) / a) + b) / 12.
inline constexpr double kReferenceWhite = 0.26496256042100724;
inline constexpr double kLog2OfE = 1.4426950408889634;
} // namespace hlg

/// HLG signal → scene-linear light, mirrored below 0: v² / 3 up to 0.5, else
/// (e^((v − c) / a) + b) / 12, divided by the reference white's E.
template <class T>
TESSALINE_HD T hlgToLinear(const T& v) {
    const T a = magnitude(v);
    const T lower = a * a * static_cast<float>(1.0 / (3.0 * hlg::kReferenceWhite));
    const T upper = static_cast<float>(1.0 / (12.0 * hlg::kReferenceWhite)) *
                        fastExp2(static_cast<float>(hlg::kLog2OfE / hlg::kA) * a -
                                 static_cast<float>(hlg::kC * hlg::kLog2OfE / hlg::kA)) +
                    static_cast<float>(hlg::kB / (12.0 * hlg::kReferenceWhite));
    return withSignOf(limitToLargestFinite(select(a > 0.5f, upper, lower)), v);
}

/// Scene-linear light → HLG signal, mirrored below 0: with E the scene light,
/// sqrt(3 E) up to E = 1/12, else a ln(12 E − b) + c.
template <class T>
TESSALINE_HD T linearToHlg(const T& x) {
    const T e = magnitude(x) * static_cast<float>(hlg::kReferenceWhite);
    const T lower = fastExp2(0.5f * fastLog2(3.f * e));
    const T upper = static_cast<float>(hlg::kA / hlg::kLog2OfE) * fastLog2(12.f * e - static_cast<float>(hlg::kB)) +
                    static_cast<float>(hlg::kC);
    return withSignOf(select(e > static_cast<float>(1.0 / 12.0), upper, lower), x);
}

} // namespace PAVO
