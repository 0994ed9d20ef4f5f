#include "modules/diffusion/DiffusionSetup.h"

#include <algorithm>
#include <cmath>

namespace PAVO {

std::array<float, kDiffusionLevels> diffusionSigmas(const DiffusionSettings& d, float factor) {
    std::array<float, kDiffusionLevels> sigmas{};
    for (int i = 0; i < kDiffusionLevels; ++i)
        sigmas[i] = d.radius * std::pow(d.radiusGrowth, static_cast<float>(i)) * factor;
    return sigmas;
}

bool diffusionRadiiChanged(const DiffusionSettings& a, const DiffusionSettings& b) {
    return a.radius != b.radius || a.radiusGrowth != b.radiusGrowth || a.haloVsFlare != b.haloVsFlare;
}

std::array<float, kDiffusionLevels> diffusionWeights(const DiffusionSettings& d) {
    std::array<float, kDiffusionLevels> weights{};
    for (int i = 0; i < kDiffusionLevels; ++i) weights[i] = 0.142f / std::pow(d.levelFalloff, static_cast<float>(i));
    return weights;
}

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

Matrix inverse(const Matrix& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cofactor of (j, i), the transposed position.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            r[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
        }
    return r;
}

Matrix fromMat3(const Mat3& m) {
    return {{{m.m[0], m.m[1], m.m[2]}, {m.m[3], m.m[4], m.m[5]}, {m.m[6], m.m[7], m.m[8]}}};
}

Mat3 toMat3(const Matrix& m) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[3 * i + j] = static_cast<float>(m[i][j]);
    return r;
}

constexpr Matrix kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
constexpr std::array<double, 3> kD65Cone{0.9414285, 1.0404637, 1.0889952};

} // namespace

DaylightWhite daylightWhite(float colorTemp) {
    const double kelvin = 1e6 / (static_cast<double>(colorTemp) + 153.846);
    const double t = 1.000556 * kelvin;
    const double t2 = t * t, t3 = t2 * t;
    const double x = t > 7000.0 ? -2.0064e9 / t3 + 1.9018e6 / t2 + 247.48 / t + 0.23704
                                : -4.607e9 / t3 + 2.9678e6 / t2 + 99.11 / t + 0.244063;
    return {kelvin, x, -3.0 * x * x + 2.87 * x - 0.275};
}

Mat3 colourTemperatureMatrix(float colorTemp) {
    const DaylightWhite white = daylightWhite(colorTemp);
    Matrix adaptation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    if (!(white.x == 0.3127 && white.y == 0.329)) {
        const double y = std::max(white.y, 1e-10);
        const std::array<double, 3> whiteXyz{white.x / y, 1.0, (1.0 - white.x - white.y) / y};
        Matrix scale{};
        for (int i = 0; i < 3; ++i) {
            double cone = 0;
            for (int k = 0; k < 3; ++k) cone += kBradford[i][k] * whiteXyz[k];
            scale[i][i] = kD65Cone[i] / cone;
        }
        adaptation = product(inverse(kBradford), product(scale, kBradford));
    }
    // AP1 → XYZ (ACES white) → D65 → adapted → ACES white → AP1.
    const Matrix toXyz = product(fromMat3(ACESD60_2_D65_CAT), fromMat3(AP1_2_XYZ_MAT));
    const Matrix fromXyz = product(fromMat3(XYZ_2_AP1_MAT), fromMat3(D65_2_ACESD60_CAT));
    return toMat3(product(fromXyz, product(adaptation, toXyz)));
}

} // namespace PAVO
