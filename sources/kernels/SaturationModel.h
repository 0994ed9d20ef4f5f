#pragma once
// The saturation model that diffusion and grain share, on ACEScct values: the
// colour in a rotated space whose third axis is grey, its angle from the grey
// axis normalised by the angle of the RGB cube's edge in the colour's hue,
// shaped, and rebuilt.

#include "kernels/ColorSpaces.h"

#include <math.h>

namespace PAVO {

/// The RGB cube's outer corners in (a1, a2, L), from red round to red and
/// yellow again, so that sector k runs from corner k to corner k + 1.
struct CubeCorner {
    float a1, a2, l;
};
TESSALINE_CONSTANT CubeCorner kRSummits[8] = {
    {0.816497f, 0.f, 0.57735f},   {0.408248f, 0.707107f, 1.154701f},  {-0.408248f, 0.707107f, 0.57735f},
    {-0.816497f, 0.f, 1.154701f}, {-0.408248f, -0.707107f, 0.57735f}, {0.408248f, -0.707107f, 1.154701f},
    {0.816497f, 0.f, 0.57735f},   {0.408248f, 0.707107f, 1.154701f},
};

/// The saturation curve F and its inverse G.
TESSALINE_HD float saturationCurve(float s) {
    if (s < 0.f) return 6.569175f * s;
    if (s <= 0.99686f) return logf(1.f + 20.f * s) / 3.04452244f; // ln 21
    return 0.31375614f * s + 0.68624532f;
}
TESSALINE_HD float inverseSaturationCurve(float v) {
    if (v < 0.f) return v / 6.569175f;
    if (v <= 0.9990163f) return (expf(3.04452244f * v) - 1.f) / 20.f;
    return 3.1871889f * v - 2.187171f;
}

/// The angle between the grey axis and the cube's edge in the direction of hue h.
TESSALINE_DEVICE float edgeAngle(float h) {
    constexpr float kTwoPi = 6.28318531f, kSqrt3 = 1.73205081f;
    int k = static_cast<int>(floorf(6.f * h / kTwoPi));
    k = k < 0 ? 0 : (k > 5 ? 5 : k);
    const CubeCorner p = kRSummits[k], q = kRSummits[k + 1];
    const float sinH = sinf(h), cosH = cosf(h);
    const float denominator = (q.a2 - p.a2) * cosH - (q.a1 - p.a1) * sinH;
    float t = denominator != 0.f ? (p.a1 * sinH - p.a2 * cosH) / denominator : 0.f;
    t = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
    const float e1 = p.a1 + t * (q.a1 - p.a1), e2 = p.a2 + t * (q.a2 - p.a2), el = p.l + t * (q.l - p.l);
    const float length2 = e1 * e1 + e2 * e2 + el * el;
    if (length2 == 0.f) return 0.f;
    const float toTop2 = e1 * e1 + e2 * e2 + (el - kSqrt3) * (el - kSqrt3);
    float cosine = (length2 + 3.f - toTop2) / (2.f * kSqrt3 * sqrtf(length2));
    cosine = cosine < -1.f ? -1.f : (cosine > 1.f ? 1.f : cosine);
    return acosf(cosine);
}

/// A colour in the rotated space whose third axis is grey: (a1, a2) across the
/// grey axis, l along it.
struct GreyAxisColour {
    float a1, a2, l;
};

/// ACEScct colour c rotated onto the grey axis; a1 and a2 below 10⁻⁶ × the
/// largest channel in magnitude are taken as 0.
TESSALINE_HD GreyAxisColour toGreyAxis(const Rgb& c) {
    const float r = red(c), g = green(c), b = blue(c);
    float a1 = 0.81649661f * r - 0.40824831f * g - 0.40824831f * b;
    float a2 = 0.70710677f * (g - b);
    const float l = 0.57735026f * (r + g + b);
    const float largest = fmaxf(r, fmaxf(g, b));
    if (fabsf(a1) < 1e-6f * largest) a1 = 0.f;
    if (fabsf(a2) < 1e-6f * largest) a2 = 0.f;
    return {a1, a2, l};
}

/// The saturation of ACEScct colour c shaped by exponent e: s' = G(F(s)^e).
TESSALINE_DEVICE Rgb shapeSaturation(const Rgb& c, float exponent) {
    constexpr float kTwoPi = 6.28318531f;
    const auto [a1, a2, l] = toGreyAxis(c);
    float h = atan2f(a2, a1);
    if (h < 0.f) h += kTwoPi;
    const float chroma = sqrtf(a1 * a1 + a2 * a2);
    const float theta = atan2f(chroma, l);
    const float radius = sqrtf(a1 * a1 + a2 * a2 + l * l);
    const float thetaMax = edgeAngle(h);
    // A cube edge at angle 0 cannot occur; an empty one keeps the colour grey.
    const float s = thetaMax > 0.f ? fmaxf(0.f, theta) / thetaMax : 0.f;
    const float f = saturationCurve(s);
    const float shaped = inverseSaturationCurve(copysignf(powf(fabsf(f), exponent), f));
    const float angle = shaped * thetaMax;
    const float sinA = sinf(angle), cosA = cosf(angle);
    const float n1 = radius * sinA * cosf(h), n2 = radius * sinA * sinf(h), nl = radius * cosA;
    return makeRgb(0.81649661f * n1 + 0.57735026f * nl, -0.40824831f * n1 + 0.70710677f * n2 + 0.57735026f * nl,
                   -0.40824831f * n1 - 0.70710677f * n2 + 0.57735026f * nl);
}

} // namespace PAVO
