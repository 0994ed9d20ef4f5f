#pragma once
// Colour matrices composed on the host in double precision (Primaries.h) and
// rounded to float once, for the kernels' constant tables: composed when they
// are compiled, and by set-up code at run time with the same functions.

#include "kernels/ColorSpaces.h"
#include "kernels/Primaries.h"

namespace PAVO::color_matrix {

/// A float matrix in double precision.
constexpr Matrix widen(const Mat3& m) {
    return {{{m.m[0], m.m[1], m.m[2]}, {m.m[3], m.m[4], m.m[5]}, {m.m[6], m.m[7], m.m[8]}}};
}

/// m rounded to float.
constexpr Mat3 narrow(const Matrix& m) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[3 * i + j] = static_cast<float>(m.m[i][j]);
    return r;
}

} // namespace PAVO::color_matrix
