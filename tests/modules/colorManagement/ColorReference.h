#pragma once
// Independent double-precision references for the colour tests: each camera
// and footage curve written the way its standard publishes it, the matrices
// applied one after the other, and the ACES 1.3 reference gamut compression.

#include "modules/colorManagement/CameraEncodings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace colour_reference {

using Rgb = std::array<double, 3>;

// ARRI LogC4 constants from their definitions.
inline const double kLogC4A = (std::pow(2.0, 18.0) - 16.0) / 117.45;
inline const double kLogC4B = 928.0 / 1023.0;
inline const double kLogC4C = 95.0 / 1023.0;
inline const double kLogC4S = 7.0 * std::log(2.0) * std::pow(2.0, 7.0 - 14.0 * kLogC4C / kLogC4B) / (kLogC4A * kLogC4B);
inline const double kLogC4T = (std::pow(2.0, 14.0 * (-kLogC4C / kLogC4B) + 6.0) - 64.0) / kLogC4A;

/// Break points of each choice: code value (decode) and linear value (encode).
struct Breaks {
    double code;
    double linear;
};
inline const std::array<Breaks, 8> kBreaks{{{0.155251145, 0.0078125},
                                            {0.02740668, 0.00262409},
                                            {0.149657831, 0.010591},
                                            {0.0, kLogC4T},
                                            {0.0, -0.01},
                                            {0.167360992, 0.01125},
                                            {0.181, 0.01},
                                            {0.13388378, 0.005}}};

// ---------------------------------------------------------------------------
// Footage encodings (choices 8..13): every curve mirrored below 0.

/// f(|v|) with the sign of v.
template <class F>
double mirrored(F f, double v) {
    return v < 0.0 ? -f(-v) : f(v);
}

// SMPTE ST 2084 (PQ), linear 1.0 = 100 cd/m2 of its 10000 cd/m2 peak.
inline constexpr double kPqM1 = 2610.0 / 16384.0, kPqM2 = 2523.0 / 4096.0 * 128.0, kPqC1 = 3424.0 / 4096.0,
                        kPqC2 = 2413.0 / 4096.0 * 32.0, kPqC3 = 2392.0 / 4096.0 * 32.0, kPqPeak = 100.0;
inline double pqDecode(double v) {
    const double s = std::pow(v, 1.0 / kPqM2);
    return kPqPeak * std::pow(std::max(s - kPqC1, 0.0) / (kPqC2 - kPqC3 * s), 1.0 / kPqM1);
}
inline double pqEncode(double x) {
    const double p = std::pow(x / kPqPeak, kPqM1);
    return std::pow((kPqC1 + kPqC2 * p) / (1.0 + kPqC3 * p), kPqM2);
}

// BT.2100 HLG: scene light E from the inverse OETF, over E of the reference white (signal 0.75).
inline const double kHlgA = 0.17883277, kHlgB = 1.0 - 4.0 * kHlgA, kHlgC = 0.5 - kHlgA * std::log(4.0 * kHlgA);
inline double hlgSceneLight(double v) {
    return v <= 0.5 ? v * v / 3.0 : (std::exp((v - kHlgC) / kHlgA) + kHlgB) / 12.0;
}
inline const double kHlgReferenceWhite = hlgSceneLight(0.75);
inline double hlgDecode(double v) { return hlgSceneLight(v) / kHlgReferenceWhite; }
inline double hlgEncode(double x) {
    const double e = x * kHlgReferenceWhite;
    return e <= 1.0 / 12.0 ? std::sqrt(3.0 * e) : kHlgA * std::log(12.0 * e - kHlgB) + kHlgC;
}

/// Signal → linear for choice 8..13.
inline double decodeFootage(int choice, double v) {
    switch (choice) {
    case 10:
        return mirrored([](double a) { return std::pow(a, 2.4); }, v);
    case 11:
        return mirrored([](double a) { return a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4); }, v);
    case 12:
        return mirrored(pqDecode, v);
    case 13:
        return mirrored(hlgDecode, v);
    default:
        return v; // linear
    }
}

/// Linear → signal for choice 8..13.
inline double encodeFootage(int choice, double x) {
    switch (choice) {
    case 10:
        return mirrored([](double a) { return std::pow(a, 1.0 / 2.4); }, x);
    case 11:
        return mirrored([](double a) { return a <= 0.0031308 ? 12.92 * a : 1.055 * std::pow(a, 1.0 / 2.4) - 0.055; },
                        x);
    case 12:
        return mirrored(pqEncode, x);
    case 13:
        return mirrored(hlgEncode, x);
    default:
        return x; // linear
    }
}

/// Code value → linear for choice 0..13.
inline double decode(int choice, double v) {
    if (choice >= 8) return decodeFootage(choice, v);
    switch (choice) {
    case 0:
        return v > 0.155251145 ? std::min<double>(FLT_MAX, std::exp2(17.52 * v - 9.72))
                               : (v - 0.072905533) / 10.5402374;
    case 1:
        return v > 0.02740668 ? std::min<double>(FLT_MAX, std::exp2(v / 0.07329248 - 7.0) - 0.0075) : v / 10.44426855;
    case 2:
        return v > 0.149657831 ? (std::pow(10.0, (v - 0.385537) / 0.24719) - 0.052272) / 5.555556
                               : (v - 0.092809) / 5.367655;
    case 3:
        return v > 0.0 ? (std::exp2(14.0 * (v - kLogC4C) / kLogC4B + 6.0) - 64.0) / kLogC4A : v * kLogC4S + kLogC4T;
    case 4:
        return (v > 0.0 ? (std::pow(10.0, v / 0.224282) - 1.0) / 155.975327 : v / 15.1927) - 0.01;
    case 5:
        return v >= 0.167360992 ? std::pow(10.0, (1023.0 * v - 420.0) / 261.5) * 0.19 - 0.01
                                : (1023.0 * v - 95.0) * 0.01125 / 76.2102966;
    case 6:
        return v >= 0.181 ? std::pow(10.0, (v - 0.598206) / 0.241514) - 0.00873 : (v - 0.125) / 5.6;
    default:
        return v >= 0.13388378 ? std::exp((v - 0.530013323) / 0.0869287625) - 0.00549407257
                               : (v - 0.0924657509) / 8.28360558;
    }
}

/// Linear → code value for choice 0..13.
inline double encode(int choice, double x) {
    if (choice >= 8) return encodeFootage(choice, x);
    switch (choice) {
    case 0:
        return x > 0.0078125 ? (std::log2(x) + 9.72) / 17.52 : 10.5402374 * x + 0.072905533;
    case 1:
        return x > 0.00262409 ? (std::log2(x + 0.0075) + 7.0) * 0.07329248 : x * 10.44426855;
    case 2:
        return x > 0.010591 ? 0.24719 * std::log10(5.555556 * x + 0.052272) + 0.385537 : 5.367655 * x + 0.092809;
    case 3:
        return x > kLogC4T ? (std::log2(kLogC4A * x + 64.0) - 6.0) / 14.0 * kLogC4B + kLogC4C : (x - kLogC4T) / kLogC4S;
    case 4:
        return x > -0.01 ? 0.224282 * std::log10((x + 0.01) * 155.975327 + 1.0) : (x + 0.01) * 15.1927;
    case 5:
        return x >= 0.01125 ? (420.0 + 261.5 * std::log10((x + 0.01) / 0.19)) / 1023.0
                            : (x * 76.2102966 / 0.01125 + 95.0) / 1023.0;
    case 6:
        return x >= 0.01 ? 0.241514 * std::log10(x + 0.00873) + 0.598206 : 5.6 * x + 0.125;
    default:
        return x >= 0.005 ? 0.0869287625 * std::log(x + 0.00549407257) + 0.530013323 : 8.28360558 * x + 0.0924657509;
    }
}

inline Rgb multiply(const PAVO::Mat3& m, const Rgb& c) {
    Rgb out{};
    for (int i = 0; i < 3; ++i)
        out[i] = double(m.m[3 * i]) * c[0] + double(m.m[3 * i + 1]) * c[1] + double(m.m[3 * i + 2]) * c[2];
    return out;
}

/// The camera-to-XYZ and XYZ-to-camera matrices of choice 1..7.
struct Gamut {
    const PAVO::Mat3* toXyz;
    const PAVO::Mat3* fromXyz;
};
inline const std::array<Gamut, 8> kGamuts{{{nullptr, nullptr},
                                           {&PAVO::DAVWG_2_XYZ_MAT, &PAVO::XYZ_2_DAVWG_MAT},
                                           {&PAVO::ARRIWIDEGAMUT3_2_XYZ_MAT, &PAVO::XYZ_2_ARRIWIDEGAMUT3_MAT},
                                           {&PAVO::ARRIWIDEGAMUT4_2_XYZ_MAT, &PAVO::XYZ_2_ARRIWIDEGAMUT4_MAT},
                                           {&PAVO::REDWIDEGAMUT_2_XYZ_MAT, &PAVO::XYZ_2_REDWIDEGAMUT_MAT},
                                           {&PAVO::SGAMUT3CINE_2_XYZ_MAT, &PAVO::XYZ_2_SGAMUT3CINE_MAT},
                                           {&PAVO::VGAMUT_2_XYZ_MAT, &PAVO::XYZ_2_VGAMUT_MAT},
                                           {&PAVO::BMWIDEGAMUT_2_XYZ_MAT, &PAVO::XYZ_2_BMWIDEGAMUT_MAT}}};

using Matrix = std::array<Rgb, 3>;

inline Rgb multiply(const Matrix& m, const Rgb& c) {
    Rgb out{};
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2];
    return out;
}

/// Linear RGB → XYZ of primaries (x, y) with a D65 white (0.3127, 0.3290):
/// columns X/Y = x/y, 1, z/y of each primary, each scaled by the factor that
/// makes the three sum to the white, found by Cramer's rule.
inline Matrix d65PrimariesToXyz(const std::array<std::array<double, 2>, 3>& xy) {
    Matrix p{};
    for (int j = 0; j < 3; ++j) {
        p[0][j] = xy[j][0] / xy[j][1];
        p[1][j] = 1.0;
        p[2][j] = (1.0 - xy[j][0] - xy[j][1]) / xy[j][1];
    }
    const Rgb white{0.3127 / 0.3290, 1.0, (1.0 - 0.3127 - 0.3290) / 0.3290};
    const auto det = [](const Matrix& m) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    Matrix out = p;
    for (int j = 0; j < 3; ++j) {
        Matrix replaced = p;
        for (int i = 0; i < 3; ++i) replaced[i][j] = white[i];
        const double scale = det(replaced) / det(p);
        for (int i = 0; i < 3; ++i) out[i][j] = p[i][j] * scale;
    }
    return out;
}

/// The inverse of a 3 × 3 matrix by Gauss-Jordan elimination with partial pivoting.
inline Matrix inverted(Matrix m) {
    Matrix inv{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
        std::swap(m[c], m[pivot]);
        std::swap(inv[c], inv[pivot]);
        const double d = m[c][c];
        for (int k = 0; k < 3; ++k) m[c][k] /= d, inv[c][k] /= d;
        for (int r = 0; r < 3; ++r) {
            if (r == c) continue;
            const double f = m[r][c];
            for (int k = 0; k < 3; ++k) m[r][k] -= f * m[c][k], inv[r][k] -= f * inv[c][k];
        }
    }
    return inv;
}

inline const Matrix kRec709ToXyz = d65PrimariesToXyz({{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}});
inline const Matrix kRec2020ToXyz = d65PrimariesToXyz({{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}}});

/// The primaries → XYZ matrix of a footage choice with its own gamut (9..13).
inline const Matrix& footageToXyz(int choice) { return choice >= 12 ? kRec2020ToXyz : kRec709ToXyz; }

/// Whether a choice's gamut is AP1 itself.
inline bool ap1Gamut(int choice) { return choice == 0 || choice == 8; }

/// Linear gamut of a choice → linear AP1: to XYZ, D65 to ACES white, XYZ to AP1.
inline Rgb cameraToAp1(int choice, const Rgb& c) {
    if (ap1Gamut(choice)) return c;
    const Rgb xyz = choice < 8 ? multiply(*kGamuts[choice].toXyz, c) : multiply(footageToXyz(choice), c);
    return multiply(PAVO::XYZ_2_AP1_MAT, multiply(PAVO::D65_2_ACESD60_CAT, xyz));
}

/// Linear AP1 → linear gamut of a choice: AP1 to XYZ, ACES white to D65, XYZ to the gamut.
inline Rgb ap1ToCamera(int choice, const Rgb& c) {
    if (ap1Gamut(choice)) return c;
    const Rgb xyz = multiply(PAVO::ACESD60_2_D65_CAT, multiply(PAVO::AP1_2_XYZ_MAT, c));
    return choice < 8 ? multiply(*kGamuts[choice].fromXyz, xyz) : multiply(inverted(footageToXyz(choice)), xyz);
}

/// ACES 1.3 reference gamut compression of a linear AP1 colour.
inline Rgb compressGamut(const Rgb& c) {
    constexpr double kThr[3] = {0.815, 0.803, 0.88};
    constexpr double kLim[3] = {1.147, 1.264, 1.312};
    constexpr double kPwr = 1.2;
    const double ach = std::max({c[0], c[1], c[2]});
    Rgb out{};
    for (int i = 0; i < 3; ++i) {
        const double d = ach == 0.0 ? 0.0 : (ach - c[i]) / std::abs(ach);
        double compressed = d;
        if (d >= kThr[i]) {
            const double scale = (kLim[i] - kThr[i]) /
                                 std::pow(std::pow((1.0 - kThr[i]) / (kLim[i] - kThr[i]), -kPwr) - 1.0, 1.0 / kPwr);
            const double n = (d - kThr[i]) / scale;
            compressed = kThr[i] + scale * n / std::pow(1.0 + std::pow(n, kPwr), 1.0 / kPwr);
        }
        out[i] = ach - compressed * std::abs(ach);
    }
    return out;
}

/// Camera code values → ACEScct working values, as the input stage defines them.
inline Rgb cameraToWorking(int choice, const Rgb& code, bool compress) {
    Rgb linear = cameraToAp1(choice, {decode(choice, code[0]), decode(choice, code[1]), decode(choice, code[2])});
    if (compress) linear = compressGamut(linear);
    return {encode(0, linear[0]), encode(0, linear[1]), encode(0, linear[2])};
}

/// ACEScct working values → camera code values, as the output stage defines them.
inline Rgb workingToCamera(int choice, const Rgb& working) {
    if (choice == 0) return working;
    const Rgb linear = ap1ToCamera(choice, {decode(0, working[0]), decode(0, working[1]), decode(0, working[2])});
    return {encode(choice, linear[0]), encode(choice, linear[1]), encode(choice, linear[2])};
}

/// Expects r, g and b of `got` within tolerance · max(1, |expected|) of `expected`.
inline void expectRgbNear(const float4& got, const Rgb& expected, double tolerance) {
    const float channels[3] = {got.x, got.y, got.z};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(channels[i], expected[i], tolerance * std::max(1.0, std::abs(expected[i]))) << "channel " << i;
}

} // namespace colour_reference
