#pragma once
// Colour maths every stage shares: 3 × 3 matrices, the ACES AP1 primaries and
// the Bradford adaptations between D65 and the ACES white, AP1 luminance, the
// flat form of the encoding curves and the ACEScct working encoding. All
// arithmetic is single precision.

#include "kernels/KernelMath.h"

namespace PAVO {

/// A 3 × 3 matrix, row-major: out.x = m[0] r + m[1] g + m[2] b, out.y = m[3] r + …
struct Mat3 {
    float m[9];
};

/// m × (r, g, b).
TESSALINE_HD Rgb applyMatrix(const Mat3& m, const Rgb& c) {
    return makeRgb(m.m[0], m.m[3], m.m[6]) * red(c) + makeRgb(m.m[1], m.m[4], m.m[7]) * green(c) +
           makeRgb(m.m[2], m.m[5], m.m[8]) * blue(c);
}

// ACES AP1 primaries and the Bradford adaptations between D65 and the ACES white.
TESSALINE_CONSTANT Mat3 AP1_2_XYZ_MAT{{0.662454188f, 0.134004205f, 0.156187683f, 0.272228718f, 0.674081743f,
                                       0.0536895171f, -0.00557464967f, 0.0040607336f, 1.01033914f}};
TESSALINE_CONSTANT Mat3 XYZ_2_AP1_MAT{{1.6410234f, -0.324803293f, -0.236424699f, -0.663662851f, 1.61533165f,
                                       0.0167563483f, 0.0117218941f, -0.00828444213f, 0.988394856f}};
TESSALINE_CONSTANT Mat3 D65_2_ACESD60_CAT{{1.01303494f, 0.00610525766f, -0.0149709433f, 0.00769822998f, 0.998163342f,
                                           -0.00503203832f, -0.00284131733f, 0.00468515651f, 0.924506128f}};
TESSALINE_CONSTANT Mat3 ACESD60_2_D65_CAT{{0.987223983f, -0.00611322839f, 0.0159532875f, -0.00759837171f, 1.00186145f,
                                           0.00533003593f, 0.00307257706f, -0.0050959615f, 1.08168066f}};

/// Weights of r, g and b.
struct Weights3 {
    float r, g, b;
};

/// AP1 luminance weights: the Y row of AP1_2_XYZ_MAT.
TESSALINE_CONSTANT Weights3 kLumaAcesAp1{0.272228718f, 0.674081743f, 0.0536895171f};

/// AP1 luminance of (r, g, b).
TESSALINE_HD float lumaAp1(const float4& c) {
    return kLumaAcesAp1.r * c.x + kLumaAcesAp1.g * c.y + kLumaAcesAp1.b * c.z;
}
TESSALINE_HD float lumaAp1(const Rgb& c) {
    return kLumaAcesAp1.r * red(c) + kLumaAcesAp1.g * green(c) + kLumaAcesAp1.b * blue(c);
}

// ---------------------------------------------------------------------------
// Curves. Every encoding curve here is a straight segment below a break point
// and an exponential (decode) or logarithmic (encode) segment above it, so one
// flat form serves them all:
//   above the break: scale · 2^(slope · v + offset) + shift   (decode)
//                    scale · log2(slope · x + offset) + shift (encode)
//   below the break: lineSlope · v + lineOffset
// A NaN counts as above the break. Decoded values are limited to the largest
// finite float, so that no finite code value reaches the matrices as infinity.

/// One direction of a curve in the flat form above.
struct CurveSegments {
    float breakpoint;
    bool inclusive; ///< the break point itself belongs to the upper segment
    float scale, slope, offset, shift;
    float lineSlope, lineOffset;
};

namespace curve_form {

inline constexpr double kLog2Of2 = 1.0;
inline constexpr double kLog2Of10 = 3.3219280948873623;
inline constexpr double kLog2OfE = 1.4426950408889634;

/// outScale · base^(inScale · v + inOffset) + outShift above the break (base = 2^log2Base),
/// lineSlope · v + lineOffset below: a decode as its maker writes it.
struct Exponential {
    double breakpoint;
    bool inclusive;
    double log2Base, inScale, inOffset, outScale, outShift;
    double lineSlope, lineOffset;
};

/// outScale · log_base(inScale · x + inOffset) + outShift above the break,
/// lineSlope · x + lineOffset below: an encode as its maker writes it.
struct Logarithmic {
    double breakpoint;
    bool inclusive;
    double log2Base, inScale, inOffset, outScale, outShift;
    double lineSlope, lineOffset;
};

constexpr CurveSegments flatten(const Exponential& e) {
    return {static_cast<float>(e.breakpoint),
            e.inclusive,
            static_cast<float>(e.outScale),
            static_cast<float>(e.inScale * e.log2Base),
            static_cast<float>(e.inOffset * e.log2Base),
            static_cast<float>(e.outShift),
            static_cast<float>(e.lineSlope),
            static_cast<float>(e.lineOffset)};
}

constexpr CurveSegments flatten(const Logarithmic& l) {
    return {static_cast<float>(l.breakpoint),
            l.inclusive,
            static_cast<float>(l.outScale / l.log2Base),
            static_cast<float>(l.inScale),
            static_cast<float>(l.inOffset),
            static_cast<float>(l.outShift),
            static_cast<float>(l.lineSlope),
            static_cast<float>(l.lineOffset)};
}

} // namespace curve_form

/// The ACEScct encoding of the working image: decode to and encode from linear AP1.
struct EncodingCurves {
    CurveSegments decode; ///< code value → linear
    CurveSegments encode; ///< linear → code value
};

TESSALINE_CONSTANT EncodingCurves ACESCCT_CURVES{
    curve_form::flatten(curve_form::Exponential{.breakpoint = 0.155251145,
                                                .inclusive = false,
                                                .log2Base = curve_form::kLog2Of2,
                                                .inScale = 17.52,
                                                .inOffset = -9.72,
                                                .outScale = 1.0,
                                                .outShift = 0.0,
                                                .lineSlope = 1.0 / 10.5402374,
                                                .lineOffset = -0.072905533 / 10.5402374}),
    curve_form::flatten(curve_form::Logarithmic{.breakpoint = 0.0078125,
                                                .inclusive = false,
                                                .log2Base = curve_form::kLog2Of2,
                                                .inScale = 1.0,
                                                .inOffset = 0.0,
                                                .outScale = 1.0 / 17.52,
                                                .outShift = 9.72 / 17.52,
                                                .lineSlope = 10.5402374,
                                                .lineOffset = 0.072905533})};

/// Where v lies on the upper (exponential or logarithmic) segment; NaN does.
template <class T>
TESSALINE_HD auto onUpperSegment(const T& v, const CurveSegments& c) {
    return c.inclusive ? !(v < c.breakpoint) : !(v <= c.breakpoint);
}

/// Decoded linear values (float or Rgb) limited to the largest finite float:
/// no finite code value reaches the matrices as infinity.
template <class T>
TESSALINE_HD T limitToLargestFinite(const T& x) {
    constexpr float kLargestFinite = 3.40282347e38f;
    return select(x > kLargestFinite, splat<T>(kLargestFinite), x);
}

/// Code values (float or Rgb) decoded to linear light.
template <class T>
TESSALINE_HD T decodeCurve(const T& v, const CurveSegments& c) {
    const T curved = c.scale * fastExp2(c.slope * v + c.offset) + c.shift;
    return select(onUpperSegment(v, c), limitToLargestFinite(curved), c.lineSlope * v + c.lineOffset);
}

/// Linear values (float or Rgb) encoded to code values.
template <class T>
TESSALINE_HD T encodeCurve(const T& x, const CurveSegments& c) {
    const T curved = c.scale * fastLog2(c.slope * x + c.offset) + c.shift;
    return select(onUpperSegment(x, c), curved, c.lineSlope * x + c.lineOffset);
}

/// ACEScct code value → linear AP1.
TESSALINE_HD float acescctToLinear(float v) { return decodeCurve(v, ACESCCT_CURVES.decode); }
/// Linear AP1 → ACEScct code value.
TESSALINE_HD float linearToAcescct(float x) { return encodeCurve(x, ACESCCT_CURVES.encode); }
/// ACEScct pixel → linear AP1 pixel; alpha is kept.
TESSALINE_HD float4 acescctToLinear(const float4& v) {
    return withAlpha(decodeCurve(rgbOf(v), ACESCCT_CURVES.decode), v.w);
}
/// Linear AP1 pixel → ACEScct pixel; alpha is kept.
TESSALINE_HD float4 linearToAcescct(const float4& x) {
    return withAlpha(encodeCurve(rgbOf(x), ACESCCT_CURVES.encode), x.w);
}

/// The working range of the texture stages, in ACEScct code values: linear
/// light within ±65504, the range of a half-float image.
inline constexpr float kWorkingLow = -690427.6f;
inline constexpr float kWorkingHigh = 1.4679963f;

/// A working pixel the texture stages can blur and shape: each colour channel
/// limited to the working range, NaN taken as 0, so that one bad pixel never
/// spreads into its neighbourhood; alpha is kept.
TESSALINE_HD float4 limitToWorkingRange(const float4& p) {
    const Rgb c = rgbOf(p);
    const Rgb limited =
        select(c < kWorkingLow, splat<Rgb>(kWorkingLow), select(c > kWorkingHigh, splat<Rgb>(kWorkingHigh), c));
    return withAlpha(select(c == c, limited, splat<Rgb>(0.f)), p.w);
}

} // namespace PAVO
