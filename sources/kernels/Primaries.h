#pragma once
// The chromaticities of the RGB colour spaces the effect knows by their
// primaries, and the matrices between them in double precision: products and
// inverses, the matrix of a colour space's primaries, the Bradford chromatic
// adaptation between two whites. Plain constexpr maths on nothing but C++,
// read by the kernels' colour tables (ColorMatrices.h) and by our host, which
// converts what image files say of their primaries.

namespace PAVO::color_matrix {

/// A chromaticity (x, y).
struct Chromaticity {
    double x, y;
};

/// The primaries and the white of an RGB colour space.
struct Primaries {
    Chromaticity red, green, blue, white;
};

/// ACES AP0 (ACES2065-1) with the ACES white.
inline constexpr Primaries kAp0Primaries{{0.7347, 0.2653}, {0.0, 1.0}, {0.0001, -0.0770}, {0.32168, 0.33767}};
/// ACES AP1 with the ACES white.
inline constexpr Primaries kAp1Primaries{{0.713, 0.293}, {0.165, 0.830}, {0.128, 0.044}, {0.32168, 0.33767}};
/// Rec.709 (and sRGB) with D65.
inline constexpr Primaries kRec709Primaries{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}};
/// Rec.2020 (and Rec.2100) with D65.
inline constexpr Primaries kRec2020Primaries{{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, {0.3127, 0.3290}};

/// A 3 × 3 matrix in double precision, row-major.
struct Matrix {
    double m[3][3];
};

/// Three components in double precision.
struct Vector {
    double v[3];
};

inline constexpr Matrix kIdentity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

/// a × b.
constexpr Matrix product(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

/// m × v.
constexpr Vector apply(const Matrix& m, const Vector& v) {
    Vector r{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) r.v[i] += m.m[i][k] * v.v[k];
    return r;
}

/// The inverse of m (m must be invertible).
constexpr Matrix inverse(const Matrix& m) {
    const double det = m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
                       m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
                       m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cofactor of (j, i), the transposed position.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            r.m[i][j] = (m.m[r0][c0] * m.m[r1][c1] - m.m[r0][c1] * m.m[r1][c0]) / det;
        }
    return r;
}

/// diag(d).
constexpr Matrix diagonal(const Vector& d) { return {{{d.v[0], 0, 0}, {0, d.v[1], 0}, {0, 0, d.v[2]}}}; }

/// XYZ of chromaticity c at luminance Y = 1.
constexpr Vector xyzOf(const Chromaticity& c) { return {{c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y}}; }

/// Linear RGB → XYZ of a colour space: the columns are its primaries, scaled so
/// that RGB (1, 1, 1) is its white at Y = 1.
constexpr Matrix rgbToXyz(const Primaries& p) {
    const Vector r = xyzOf(p.red), g = xyzOf(p.green), b = xyzOf(p.blue);
    const Matrix columns{{{r.v[0], g.v[0], b.v[0]}, {r.v[1], g.v[1], b.v[1]}, {r.v[2], g.v[2], b.v[2]}}};
    return product(columns, diagonal(apply(inverse(columns), xyzOf(p.white))));
}

/// The Bradford cone matrix (XYZ → cone response).
inline constexpr Matrix kBradford{{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

/// The Bradford cone response of XYZ.
constexpr Vector bradfordCone(const Vector& xyz) { return apply(kBradford, xyz); }

/// The Bradford adaptation (XYZ → XYZ) from the white whose cone response is
/// `from` to the white whose cone response is `to`: B⁻¹ · diag(to / from) · B.
constexpr Matrix bradfordAdaptation(const Vector& from, const Vector& to) {
    const Vector scale{{to.v[0] / from.v[0], to.v[1] / from.v[1], to.v[2] / from.v[2]}};
    return product(inverse(kBradford), product(diagonal(scale), kBradford));
}

/// Linear RGB of a colour space → linear AP1: its primaries to XYZ, a Bradford
/// adaptation from its white to the ACES white, XYZ to AP1.
constexpr Matrix rgbToAp1(const Primaries& p) {
    const Matrix adaptation =
        bradfordAdaptation(bradfordCone(xyzOf(p.white)), bradfordCone(xyzOf(kAp1Primaries.white)));
    return product(inverse(rgbToXyz(kAp1Primaries)), product(adaptation, rgbToXyz(p)));
}

} // namespace PAVO::color_matrix
