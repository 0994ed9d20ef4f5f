#pragma once
// Independent double-precision references for the colour tests: each camera
// curve written the way its maker publishes it, the matrices applied one after
// the other, and the ACES 1.3 reference gamut compression.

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

/// Code value → linear for choice 0..7.
inline double decode(int choice, double v) {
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

/// Linear → code value for choice 0..7.
inline double encode(int choice, double x) {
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

/// Linear camera gamut → linear AP1: camera to XYZ, D65 to ACES white, XYZ to AP1.
inline Rgb cameraToAp1(int choice, const Rgb& c) {
    return multiply(PAVO::XYZ_2_AP1_MAT, multiply(PAVO::D65_2_ACESD60_CAT, multiply(*kGamuts[choice].toXyz, c)));
}

/// Linear AP1 → linear camera gamut: AP1 to XYZ, ACES white to D65, XYZ to camera.
inline Rgb ap1ToCamera(int choice, const Rgb& c) {
    return multiply(*kGamuts[choice].fromXyz, multiply(PAVO::ACESD60_2_D65_CAT, multiply(PAVO::AP1_2_XYZ_MAT, c)));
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
    Rgb linear{decode(choice, code[0]), decode(choice, code[1]), decode(choice, code[2])};
    if (choice != 0) linear = cameraToAp1(choice, linear);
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
