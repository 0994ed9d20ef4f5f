#pragma once
// The curves and gamuts of the encodings the host's images may arrive in (the
// camera logs here, the footage curves in FootageEncodings.h); the ACES
// reference gamut compression; and the two transforms of a frame between an
// encoding of the registry (Encodings.h) and the ACEScct working encoding.

#include "kernels/ColorMatrices.h"
#include "kernels/ColorSpaces.h"
#include "modules/colorManagement/Encodings.h"
#include "modules/colorManagement/FootageEncodings.h"

#include <type_traits>
#include <utility>

namespace PAVO {

// Camera gamuts (D65 white) to and from XYZ, as their makers publish them.
TESSALINE_CONSTANT Mat3 DAVWG_2_XYZ_MAT{{0.70062238f, 0.148774818f, 0.101058722f, 0.274118513f, 0.873631895f,
                                         -0.147750407f, -0.0989629105f, -0.137895331f, 1.32591593f}};
TESSALINE_CONSTANT Mat3 XYZ_2_DAVWG_MAT{{1.51667202f, -0.281478047f, -0.146963626f, -0.464917094f, 1.25142372f,
                                         0.174884602f, 0.0648490489f, 0.109139346f, 0.761414647f}};
TESSALINE_CONSTANT Mat3 ARRIWIDEGAMUT3_2_XYZ_MAT{{0.638007641f, 0.214703858f, 0.09774445f, 0.291953772f, 0.823841035f,
                                                  -0.115794823f, 0.00279827905f, -0.0670342371f, 1.15329373f}};
TESSALINE_CONSTANT Mat3 XYZ_2_ARRIWIDEGAMUT3_MAT{{1.7890656f, -0.482533872f, -0.20007579f, -0.63984865f, 1.39639997f,
                                                  0.194432288f, -0.0415315442f, 0.0823353752f, 0.878868461f}};
TESSALINE_CONSTANT Mat3 ARRIWIDEGAMUT4_2_XYZ_MAT{
    {0.704858303f, 0.129760295f, 0.115837313f, 0.254524171f, 0.781477749f, -0.0360019095f, 0.f, 0.f, 1.0890578f}};
TESSALINE_CONSTANT Mat3 XYZ_2_ARRIWIDEGAMUT4_MAT{
    {1.50921547f, -0.250597358f, -0.16881147f, -0.491545439f, 1.36124551f, 0.0972829387f, 0.f, 0.f, 0.918224931f}};
TESSALINE_CONSTANT Mat3 REDWIDEGAMUT_2_XYZ_MAT{{0.735275269f, 0.068609409f, 0.146571264f, 0.286694109f, 0.842979133f,
                                                -0.129673228f, -0.07968086f, -0.347343206f, 1.51608181f}};
TESSALINE_CONSTANT Mat3 XYZ_2_REDWIDEGAMUT_MAT{{1.41280651f, -0.177523196f, -0.151770726f, -0.486203283f, 1.29069638f,
                                                0.157400608f, -0.0371390097f, 0.286375999f, 0.687679768f}};
TESSALINE_CONSTANT Mat3 SGAMUT3CINE_2_XYZ_MAT{{0.5990839f, 0.248925522f, 0.102446489f, 0.215075821f, 0.885068476f,
                                               -0.100144319f, -0.0320658498f, -0.0276583899f, 1.14878201f}};
TESSALINE_CONSTANT Mat3 XYZ_2_SGAMUT3CINE_MAT{{1.84677899f, -0.525986135f, -0.210545212f, -0.444153249f, 1.25944293f,
                                               0.149399966f, 0.0408554226f, 0.0156408902f, 0.868207276f}};
TESSALINE_CONSTANT Mat3 VGAMUT_2_XYZ_MAT{{0.679644465f, 0.152211413f, 0.118600048f, 0.260685563f, 0.774894476f,
                                          -0.0355800129f, -0.00931019802f, -0.00461246725f, 1.10298038f}};
TESSALINE_CONSTANT Mat3 XYZ_2_VGAMUT_MAT{{1.58901179f, -0.313204497f, -0.180964857f, -0.534052908f, 1.39601147f,
                                          0.102457672f, 0.011179449f, 0.00319412816f, 0.90553534f}};
TESSALINE_CONSTANT Mat3 BMWIDEGAMUT_2_XYZ_MAT{{0.606530368f, 0.220408097f, 0.123479001f, 0.267989397f, 0.832730889f,
                                               -0.100720286f, -0.0294421669f, -0.0866106078f, 1.20486081f}};
TESSALINE_CONSTANT Mat3 XYZ_2_BMWIDEGAMUT_MAT{{1.86638236f, -0.518397331f, -0.234609812f, -0.600342512f, 1.37814891f,
                                               0.176731825f, 0.00245199376f, 0.0863996744f, 0.836942732f}};

namespace curve_form {

/// Camera gamut → XYZ (D65) → XYZ (ACES white) → AP1, as one matrix.
constexpr Mat3 cameraToAp1(const Mat3& cameraToXyz) {
    using namespace color_matrix;
    return narrow(product(widen(XYZ_2_AP1_MAT), product(widen(D65_2_ACESD60_CAT), widen(cameraToXyz))));
}

/// AP1 → XYZ (ACES white) → XYZ (D65) → camera gamut, as one matrix.
constexpr Mat3 ap1ToCamera(const Mat3& xyzToCamera) {
    using namespace color_matrix;
    return narrow(product(widen(xyzToCamera), product(widen(ACESD60_2_D65_CAT), widen(AP1_2_XYZ_MAT))));
}

// ARRI LogC4: a = (2^18 − 16) / 117.45, b = 928 / 1023, c = 95 / 1023,
// s = 7 ln 2 · 2^(7 − 14 c / b) / (a b), t = (2^(14 (−c / b) + 6) − 64) / a.
inline constexpr double kLogC4A = (262144.0 - 16.0) / 117.45;
inline constexpr double kLogC4B = 0.907135904;
inline constexpr double kLogC4C = 0.092864126;
inline constexpr double kLogC4S = 0.11359721345153570;
inline constexpr double kLogC4T = -0.018056995880965463;

// Sony S-Log3 writes its straight segment in 10-bit code values.
inline constexpr double kSLog3LineSlope = 0.01125 / 76.2102966;

} // namespace curve_form

/// The decode and encode of each log curve, by `Transfer`.
TESSALINE_CONSTANT EncodingCurves LOG_CURVES[kLogCurveCount] = {
    // ACEScct, the working encoding itself.
    ACESCCT_CURVES,
    // DaVinci Intermediate / DaVinci Wide Gamut.
    {curve_form::flatten(curve_form::Exponential{.breakpoint = 0.02740668,
                                                 .inclusive = false,
                                                 .log2Base = curve_form::kLog2Of2,
                                                 .inScale = 1.0 / 0.07329248,
                                                 .inOffset = -7.0,
                                                 .outScale = 1.0,
                                                 .outShift = -0.0075,
                                                 .lineSlope = 1.0 / 10.44426855,
                                                 .lineOffset = 0.0}),
     curve_form::flatten(curve_form::Logarithmic{.breakpoint = 0.00262409,
                                                 .inclusive = false,
                                                 .log2Base = curve_form::kLog2Of2,
                                                 .inScale = 1.0,
                                                 .inOffset = 0.0075,
                                                 .outScale = 0.07329248,
                                                 .outShift = 7.0 * 0.07329248,
                                                 .lineSlope = 10.44426855,
                                                 .lineOffset = 0.0})},
    // ARRI LogC3 (EI 800) / Wide Gamut 3.
    {curve_form::flatten(curve_form::Exponential{.breakpoint = 0.149657831,
                                                 .inclusive = false,
                                                 .log2Base = curve_form::kLog2Of10,
                                                 .inScale = 1.0 / 0.24719,
                                                 .inOffset = -0.385537 / 0.24719,
                                                 .outScale = 1.0 / 5.555556,
                                                 .outShift = -0.052272 / 5.555556,
                                                 .lineSlope = 1.0 / 5.367655,
                                                 .lineOffset = -0.092809 / 5.367655}),
     curve_form::flatten(curve_form::Logarithmic{.breakpoint = 0.010591,
                                                 .inclusive = false,
                                                 .log2Base = curve_form::kLog2Of10,
                                                 .inScale = 5.555556,
                                                 .inOffset = 0.052272,
                                                 .outScale = 0.24719,
                                                 .outShift = 0.385537,
                                                 .lineSlope = 5.367655,
                                                 .lineOffset = 0.092809})},
    // ARRI LogC4 / Wide Gamut 4.
    {curve_form::flatten(curve_form::Exponential{.breakpoint = 0.0,
                                                 .inclusive = false,
                                                 .log2Base = curve_form::kLog2Of2,
                                                 .inScale = 14.0 / curve_form::kLogC4B,
                                                 .inOffset = 6.0 - 14.0 * curve_form::kLogC4C / curve_form::kLogC4B,
                                                 .outScale = 1.0 / curve_form::kLogC4A,
                                                 .outShift = -64.0 / curve_form::kLogC4A,
                                                 .lineSlope = curve_form::kLogC4S,
                                                 .lineOffset = curve_form::kLogC4T}),
     curve_form::flatten(curve_form::Logarithmic{.breakpoint = curve_form::kLogC4T,
                                                 .inclusive = false,
                                                 .log2Base = curve_form::kLog2Of2,
                                                 .inScale = curve_form::kLogC4A,
                                                 .inOffset = 64.0,
                                                 .outScale = curve_form::kLogC4B / 14.0,
                                                 .outShift = curve_form::kLogC4C - 6.0 * curve_form::kLogC4B / 14.0,
                                                 .lineSlope = 1.0 / curve_form::kLogC4S,
                                                 .lineOffset = -curve_form::kLogC4T / curve_form::kLogC4S})},
    // RED Log3G10 / REDWideGamutRGB (the −0.01 offset applies to both segments).
    {curve_form::flatten(curve_form::Exponential{.breakpoint = 0.0,
                                                 .inclusive = false,
                                                 .log2Base = curve_form::kLog2Of10,
                                                 .inScale = 1.0 / 0.224282,
                                                 .inOffset = 0.0,
                                                 .outScale = 1.0 / 155.975327,
                                                 .outShift = -1.0 / 155.975327 - 0.01,
                                                 .lineSlope = 1.0 / 15.1927,
                                                 .lineOffset = -0.01}),
     curve_form::flatten(curve_form::Logarithmic{.breakpoint = -0.01,
                                                 .inclusive = false,
                                                 .log2Base = curve_form::kLog2Of10,
                                                 .inScale = 155.975327,
                                                 .inOffset = 0.01 * 155.975327 + 1.0,
                                                 .outScale = 0.224282,
                                                 .outShift = 0.0,
                                                 .lineSlope = 15.1927,
                                                 .lineOffset = 0.01 * 15.1927})},
    // Sony S-Log3 / S-Gamut3.Cine.
    {curve_form::flatten(curve_form::Exponential{.breakpoint = 0.167360992,
                                                 .inclusive = true,
                                                 .log2Base = curve_form::kLog2Of10,
                                                 .inScale = 1023.0 / 261.5,
                                                 .inOffset = -420.0 / 261.5,
                                                 .outScale = 0.19,
                                                 .outShift = -0.01,
                                                 .lineSlope = 1023.0 * curve_form::kSLog3LineSlope,
                                                 .lineOffset = -95.0 * curve_form::kSLog3LineSlope}),
     curve_form::flatten(curve_form::Logarithmic{.breakpoint = 0.01125,
                                                 .inclusive = true,
                                                 .log2Base = curve_form::kLog2Of10,
                                                 .inScale = 1.0 / 0.19,
                                                 .inOffset = 0.01 / 0.19,
                                                 .outScale = 261.5 / 1023.0,
                                                 .outShift = 420.0 / 1023.0,
                                                 .lineSlope = 1.0 / (1023.0 * curve_form::kSLog3LineSlope),
                                                 .lineOffset = 95.0 / 1023.0})},
    // Panasonic V-Log / V-Gamut.
    {curve_form::flatten(curve_form::Exponential{
         .breakpoint = 0.181,
         .inclusive = true,
         .log2Base = curve_form::kLog2Of10,
         .inScale = 1.0 / 0.241514,
         .inOffset = -0.598206 / 0.241514,
         .outScale = 1.0,
         .outShift = -0.00873,
         .lineSlope = 1.0 / 5.6,
         .lineOffset = -0.125 / 5.6}),
     curve_form::flatten(curve_form::Logarithmic{.breakpoint = 0.01,
                                                 .inclusive = true,
                                                 .log2Base = curve_form::kLog2Of10,
                                                 .inScale = 1.0,
                                                 .inOffset = 0.00873,
                                                 .outScale = 0.241514,
                                                 .outShift = 0.598206,
                                                 .lineSlope = 5.6,
                                                 .lineOffset = 0.125})},
    // Blackmagic Film Generation 5 / Blackmagic Wide Gamut.
    {curve_form::flatten(curve_form::Exponential{.breakpoint = 0.13388378,
                                                 .inclusive = true,
                                                 .log2Base = curve_form::kLog2OfE,
                                                 .inScale = 1.0 / 0.0869287625,
                                                 .inOffset = -0.530013323 / 0.0869287625,
                                                 .outScale = 1.0,
                                                 .outShift = -0.00549407257,
                                                 .lineSlope = 1.0 / 8.28360558,
                                                 .lineOffset = -0.0924657509 / 8.28360558}),
     curve_form::flatten(curve_form::Logarithmic{
         .breakpoint = 0.005,
         .inclusive = true,
         .log2Base = curve_form::kLog2OfE,
         .inScale = 1.0,
         .inOffset = 0.00549407257,
         .outScale = 0.0869287625,
         .outShift = 0.530013323,
         .lineSlope = 8.28360558,
         .lineOffset = 0.0924657509})},
};

/// Each gamut to and from AP1 (D60 white) in linear light, by `Gamut`; AP1's
/// own is never applied.
TESSALINE_CONSTANT GamutMatrices GAMUTS[kGamutCount] = {
    {color_matrix::narrow(color_matrix::kIdentity), color_matrix::narrow(color_matrix::kIdentity)},
    {curve_form::cameraToAp1(DAVWG_2_XYZ_MAT), curve_form::ap1ToCamera(XYZ_2_DAVWG_MAT)},
    {curve_form::cameraToAp1(ARRIWIDEGAMUT3_2_XYZ_MAT), curve_form::ap1ToCamera(XYZ_2_ARRIWIDEGAMUT3_MAT)},
    {curve_form::cameraToAp1(ARRIWIDEGAMUT4_2_XYZ_MAT), curve_form::ap1ToCamera(XYZ_2_ARRIWIDEGAMUT4_MAT)},
    {curve_form::cameraToAp1(REDWIDEGAMUT_2_XYZ_MAT), curve_form::ap1ToCamera(XYZ_2_REDWIDEGAMUT_MAT)},
    {curve_form::cameraToAp1(SGAMUT3CINE_2_XYZ_MAT), curve_form::ap1ToCamera(XYZ_2_SGAMUT3CINE_MAT)},
    {curve_form::cameraToAp1(VGAMUT_2_XYZ_MAT), curve_form::ap1ToCamera(XYZ_2_VGAMUT_MAT)},
    {curve_form::cameraToAp1(BMWIDEGAMUT_2_XYZ_MAT), curve_form::ap1ToCamera(XYZ_2_BMWIDEGAMUT_MAT)},
    REC709_GAMUT,
    REC2020_GAMUT,
};

// ---------------------------------------------------------------------------
// ACES reference gamut compression (ACES 1.3), in linear AP1.

/// Distance from the achromatic axis beyond which a channel is compressed.
inline constexpr float THR_CYAN = 0.815f;
inline constexpr float THR_MAGENTA = 0.803f;
inline constexpr float THR_YELLOW = 0.88f;
/// Distance that the compression brings to the gamut boundary (distance 1).
inline constexpr float LIM_CYAN = 1.147f;
inline constexpr float LIM_MAGENTA = 1.264f;
inline constexpr float LIM_YELLOW = 1.312f;
/// Power of the compression curve.
inline constexpr float PWR = 1.2f;
/// Per channel scale = (lim − thr) / (((1 − thr) / (lim − thr))^−PWR − 1)^(1 / PWR),
/// which maps the distance lim to 1.
inline constexpr float SCALE_CYAN = 0.327301877f;
inline constexpr float SCALE_MAGENTA = 0.285938029f;
inline constexpr float SCALE_YELLOW = 0.146821458f;

/// The ACES reference gamut compression of a linear AP1 colour. Each channel's
/// distance d = (ach − c) / |ach| from the achromatic value ach = max(r, g, b)
/// is compressed when it reaches the channel's threshold:
/// d' = thr + scale · n / (1 + n^PWR)^(1 / PWR) with n = (d − thr) / scale
/// (computed as thr + scale · (1 + n^−PWR)^(−1 / PWR), which also holds at n = 0
/// and n = ∞), and c = ach − d' · |ach|. Other channels are kept exactly, so
/// neutral and in-gamut colours are unchanged; a colour with ach = 0 becomes
/// black. Branch-free: every lane is computed and the kept ones selected.
TESSALINE_HD Rgb compressGamut(const Rgb& c) {
    const float gb = green(c) > blue(c) ? green(c) : blue(c);
    const float ach = red(c) > gb ? red(c) : gb;
    const float magnitude = ach < 0.f ? -ach : ach;
    const Rgb thr = makeRgb(THR_CYAN, THR_MAGENTA, THR_YELLOW);
    const Rgb scale = makeRgb(SCALE_CYAN, SCALE_MAGENTA, SCALE_YELLOW);
    // One division per pixel: the distances by the reciprocal of |ach|, n by
    // the scales' reciprocals (constants).
    const Rgb d = (ach - c) * (1.f / magnitude);
    const Rgb n = (d - thr) * makeRgb(1.f / SCALE_CYAN, 1.f / SCALE_MAGENTA, 1.f / SCALE_YELLOW);
    // The curve is flat in float below n = 2^-100 and above 2^100 (thr and
    // thr + scale): n is kept between them (NaN at the low end, its channel
    // kept below), so the logarithms and exponentials stay among normal floats
    // and need none of their special cases.
    const Rgb bounded = select(n > 0x1p-100f, select(n < 0x1p100f, n, splat<Rgb>(0x1p100f)), splat<Rgb>(0x1p-100f));
    const Rgb inversePower = fastExp2Normal(-PWR * fastLog2Normal(bounded));
    const Rgb compressed = thr + scale * fastExp2Normal((-1.f / PWR) * fastLog2Normal(1.f + inversePower));
    const Rgb result = select(d >= thr, ach - compressed * magnitude, c);
    return select(splat<Rgb>(ach) == 0.f, splat<Rgb>(ach), result);
}

// ---------------------------------------------------------------------------
// The two transforms of a frame, one instance per encoding: the encoding is a
// compile-time constant, so its curves and matrices fold into the code.

/// The transfer curve and gamut of entry `Encoding` of the registry.
template <int Encoding>
inline constexpr Transfer kTransferOf = kEncodings[Encoding].transfer;
template <int Encoding>
inline constexpr int kGamutOf = static_cast<int>(kEncodings[Encoding].gamut);

/// Code values of encoding `Encoding` (float or Rgb) → linear light in the
/// encoding's own gamut.
template <int Encoding, class T>
TESSALINE_HD T encodingToLinear(const T& v) {
    constexpr Transfer transfer = kTransferOf<Encoding>;
    if constexpr (static_cast<int>(transfer) < kLogCurveCount)
        return decodeCurve(v, LOG_CURVES[static_cast<int>(transfer)].decode);
    else if constexpr (transfer == Transfer::Linear)
        return v;
    else if constexpr (transfer == Transfer::Bt1886)
        return displayToLinear(v, BT1886_CURVES);
    else if constexpr (transfer == Transfer::Srgb)
        return displayToLinear(v, SRGB_CURVES);
    else if constexpr (transfer == Transfer::Pq)
        return pqToLinear(v);
    else
        return hlgToLinear(v);
}

/// Linear light in the gamut of encoding `Encoding` (float or Rgb) → its code values.
template <int Encoding, class T>
TESSALINE_HD T linearToEncoding(const T& x) {
    constexpr Transfer transfer = kTransferOf<Encoding>;
    if constexpr (static_cast<int>(transfer) < kLogCurveCount)
        return encodeCurve(x, LOG_CURVES[static_cast<int>(transfer)].encode);
    else if constexpr (transfer == Transfer::Linear)
        return x;
    else if constexpr (transfer == Transfer::Bt1886)
        return linearToDisplay(x, BT1886_CURVES);
    else if constexpr (transfer == Transfer::Srgb)
        return linearToDisplay(x, SRGB_CURVES);
    else if constexpr (transfer == Transfer::Pq)
        return linearToPq(x);
    else
        return linearToHlg(x);
}

/// Whether encoding `encoding` has the AP1 primaries: no matrix applies.
constexpr bool hasAp1Gamut(int encoding) { return kEncodings[encoding].gamut == Gamut::Ap1; }

/// The gamut of encoding `Encoding` → AP1 (not for AP1 itself).
template <int Encoding>
TESSALINE_HD const Mat3& gamutToAp1() {
    return GAMUTS[kGamutOf<Encoding>].toAp1;
}
/// AP1 → the gamut of encoding `Encoding` (not for AP1 itself).
template <int Encoding>
TESSALINE_HD const Mat3& ap1ToGamut() {
    return GAMUTS[kGamutOf<Encoding>].fromAp1;
}

/// Code values of encoding `Encoding` → ACEScct with AP1 primaries, with the
/// gamut compression when `Compress`; alpha is kept. The working encoding
/// without compression is the pixel itself.
template <int Encoding, bool Compress>
TESSALINE_HD float4 cameraToWorking(const float4& pixel) {
    if constexpr (Encoding == kAcesCct && !Compress) {
        return pixel;
    } else {
        Rgb linear = encodingToLinear<Encoding>(rgbOf(pixel));
        if constexpr (!hasAp1Gamut(Encoding)) linear = applyMatrix(gamutToAp1<Encoding>(), linear);
        if constexpr (Compress) linear = compressGamut(linear);
        return withAlpha(encodeCurve(linear, ACESCCT_CURVES.encode), pixel.w);
    }
}

/// ACEScct with AP1 primaries → code values of encoding `Encoding`; the
/// working encoding itself passes unchanged.
template <int Encoding>
TESSALINE_HD float4 workingToCamera(const float4& working) {
    if constexpr (Encoding == kAcesCct) {
        return working;
    } else {
        Rgb linear = decodeCurve(rgbOf(working), ACESCCT_CURVES.decode);
        if constexpr (!hasAp1Gamut(Encoding)) linear = applyMatrix(ap1ToGamut<Encoding>(), linear);
        return withAlpha(linearToEncoding<Encoding>(linear), working.w);
    }
}

namespace encoding_dispatch {
template <class Visitor, int... Encodings>
decltype(auto) visit(int choice, Visitor& visitor, std::integer_sequence<int, Encodings...>) {
    using Result = decltype(visitor.template operator()<kAcesCct>());
    using Call = Result (*)(Visitor&);
    static constexpr Call calls[] = {[](Visitor& v) -> Result { return v.template operator()<Encodings>(); }...};
    return calls[choice >= 0 && choice < kEncodingCount ? choice : kAcesCct](visitor);
}
} // namespace encoding_dispatch

/// Calls `visit.template operator()<Encoding>()` with the registry's entry
/// `choice` as a compile-time constant: one instance per entry, so that an
/// entry added to the registry is dispatched too. Choices outside the
/// registry act as the working encoding.
template <class Visitor>
decltype(auto) withEncoding(int choice, Visitor&& visit) {
    return encoding_dispatch::visit(choice, visit, std::make_integer_sequence<int, kEncodingCount>{});
}

} // namespace PAVO
