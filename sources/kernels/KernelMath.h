#pragma once
// Maths primitives every kernel header shares:
// - the fast base-2 exponential and logarithm, with the accuracy of the GPU's
//   approximate instructions and denormals flushed to zero;
// - `Rgb`, the three colour channels of a pixel, so that per-channel maths is
//   written once as templates over float and Rgb using only arithmetic,
//   comparisons, select(), splat() and the functions here;
// - the marker for constant tables read by host and device code.

#include "common/GPU/Kernel/Device.h"

#include <cstdint>
#if !defined(__CUDA_ARCH__)
#include <bit>
#include <limits>
#endif

/// Marks a constant table (matrix, vector, curve set) that kernels index at run
/// time: CUDA constant memory under nvcc, a plain constant elsewhere.
#if defined(__CUDACC__)
#define TESSALINE_CONSTANT constexpr __constant__
#else
#define TESSALINE_CONSTANT inline constexpr
#endif

namespace PAVO {

// ---------------------------------------------------------------------------
// RGB lanes: three floats, with the arithmetic per-channel maths needs. On the
// CPU the launch loop vectorises across the pixels of a row, so per-pixel code
// stays scalar and branch-free (selects, not branches).

struct Rgb {
    float r, g, b;
};
struct RgbMask {
    bool r, g, b;
};
TESSALINE_HD Rgb operator-(const Rgb& a) { return {-a.r, -a.g, -a.b}; }
TESSALINE_HD Rgb operator+(const Rgb& a, const Rgb& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
TESSALINE_HD Rgb operator-(const Rgb& a, const Rgb& b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
TESSALINE_HD Rgb operator*(const Rgb& a, const Rgb& b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
TESSALINE_HD Rgb operator/(const Rgb& a, const Rgb& b) { return {a.r / b.r, a.g / b.g, a.b / b.b}; }
TESSALINE_HD Rgb operator+(const Rgb& a, float s) { return {a.r + s, a.g + s, a.b + s}; }
TESSALINE_HD Rgb operator+(float s, const Rgb& a) { return a + s; }
TESSALINE_HD Rgb operator-(const Rgb& a, float s) { return {a.r - s, a.g - s, a.b - s}; }
TESSALINE_HD Rgb operator-(float s, const Rgb& a) { return {s - a.r, s - a.g, s - a.b}; }
TESSALINE_HD Rgb operator*(const Rgb& a, float s) { return {a.r * s, a.g * s, a.b * s}; }
TESSALINE_HD Rgb operator*(float s, const Rgb& a) { return a * s; }
TESSALINE_HD Rgb operator/(const Rgb& a, float s) { return {a.r / s, a.g / s, a.b / s}; }
TESSALINE_HD RgbMask operator<(const Rgb& a, float s) { return {a.r < s, a.g < s, a.b < s}; }
TESSALINE_HD RgbMask operator<=(const Rgb& a, float s) { return {a.r <= s, a.g <= s, a.b <= s}; }
TESSALINE_HD RgbMask operator>(const Rgb& a, float s) { return {a.r > s, a.g > s, a.b > s}; }
TESSALINE_HD RgbMask operator==(const Rgb& a, float s) { return {a.r == s, a.g == s, a.b == s}; }
TESSALINE_HD RgbMask operator==(const Rgb& a, const Rgb& b) { return {a.r == b.r, a.g == b.g, a.b == b.b}; }
TESSALINE_HD RgbMask operator>=(const Rgb& a, const Rgb& b) { return {a.r >= b.r, a.g >= b.g, a.b >= b.b}; }
TESSALINE_HD RgbMask operator!(const RgbMask& m) { return {!m.r, !m.g, !m.b}; }
TESSALINE_HD RgbMask operator|(const RgbMask& a, const RgbMask& b) {
    return {bool(a.r | b.r), bool(a.g | b.g), bool(a.b | b.b)};
}
TESSALINE_HD Rgb makeRgb(float r, float g, float b) { return {r, g, b}; }
TESSALINE_HD float red(const Rgb& c) { return c.r; }
TESSALINE_HD float green(const Rgb& c) { return c.g; }
TESSALINE_HD float blue(const Rgb& c) { return c.b; }
TESSALINE_HD Rgb select(const RgbMask& m, const Rgb& a, const Rgb& b) {
    return {m.r ? a.r : b.r, m.g ? a.g : b.g, m.b ? a.b : b.b};
}

/// a where m holds, else b.
TESSALINE_HD float select(bool m, float a, float b) { return m ? a : b; }
/// a where m holds, else b, a channel at a time (a choice between whole
/// structs would leave a branch in the loop).
TESSALINE_HD float4 select(bool m, const float4& a, const float4& b) {
    return make_float4(m ? a.x : b.x, m ? a.y : b.y, m ? a.z : b.z, m ? a.w : b.w);
}

/// a where m holds, else b, a channel at a time.
TESSALINE_HD Rgb select(bool m, const Rgb& a, const Rgb& b) { return {m ? a.r : b.r, m ? a.g : b.g, m ? a.b : b.b}; }

/// v in every lane of T (float or Rgb).
template <class T>
TESSALINE_HD T splat(float v) {
    return T{} + v;
}

/// |v| in every lane of T (float or Rgb); NaN stays NaN.
template <class T>
TESSALINE_HD T magnitude(const T& v) {
    return select(v < 0.f, -v, v);
}

/// m with the sign of v in every lane (m ≥ 0): the mirror image of a curve
/// below 0. −0 and NaN in v keep m as it is.
template <class T>
TESSALINE_HD T withSignOf(const T& m, const T& v) {
    return select(v < 0.f, -m, m);
}

/// The colour channels of a pixel.
TESSALINE_HD Rgb rgbOf(const float4& p) { return makeRgb(p.x, p.y, p.z); }
/// A pixel from its colour channels and alpha.
TESSALINE_HD float4 withAlpha(const Rgb& c, float alpha) { return make_float4(red(c), green(c), blue(c), alpha); }

// ---------------------------------------------------------------------------
// Fast exponential and logarithm.

namespace detail {

#if !defined(__CUDA_ARCH__)
// The CPU versions, for F = float with I = int32_t. They are branch-free so
// that the launch loop vectorises them; their accuracy matches the GPU's
// approximate instructions (about 2^-22).

/// float(i) for |i| < 2^22, by the bit pattern of 1.5 · 2^23 + i.
template <class F, class I>
TESSALINE_HD F smallIntToFloat(const I& i) {
    return std::bit_cast<F>(i + 0x4B400000) - 12582912.f;
}

/// 2^x as p · 2^n: n the integer nearest x, p = 2^(x − n).
template <class F, class I>
struct Exp2Parts {
    F p;
    I n;
};
template <class F, class I>
TESSALINE_HD Exp2Parts<F, I> exp2Parts(const F& x) {
    // Adding 1.5 · 2^23 rounds x to an integer.
    const F shifted = x + 12582912.f;
    const F f = x - (shifted - 12582912.f);
    // 2^f on |f| <= 1/2: near-minimax polynomial of degree 6 (error below 2e-9),
    // evaluated in Estrin's scheme to keep the dependency chain short.
    const F f2 = f * f;
    const F p = (1.f + 6.93147207e-01f * f) + f2 * (2.40226509e-01f + 5.55032723e-02f * f) +
                (f2 * f2) * ((9.61805668e-03f + 1.34004282e-03f * f) + f2 * 1.54614447e-04f);
    return {p, std::bit_cast<I>(shifted) - 0x4B400000};
}

/// 2^x for x in [-126, 127]: every case but the special ones.
template <class F, class I>
TESSALINE_HD F exp2Normal(const F& x) {
    const Exp2Parts<F, I> parts = exp2Parts<F, I>(x);
    return parts.p * std::bit_cast<F>((parts.n + 127) << 23);
}

template <class F, class I>
TESSALINE_HD F exp2Approx(const F& x) {
    // Outside [-126, 128) the result is 0 (denormals flush), +inf or the NaN itself:
    // x is clamped so that 2^n stays representable (at 128 the product
    // overflows to +inf), then the rest chosen at the end. (Clamped with two
    // selects rather than one on a combined range mask: a mask made of two
    // comparisons stops GCC vectorising a loop that chains logarithms and
    // exponentials, such as the gamut compression's.)
    const Exp2Parts<F, I> parts =
        exp2Parts<F, I>(select(x < -126.f, splat<F>(-126.f), select(x < 128.f, x, splat<F>(128.f))));
    // 2^n as two normal factors, so that n = -126 and n = 128 both stay
    // representable (2^128 overflows to +inf in the product, as it should).
    const I n1 = parts.n >> 1;
    const I n2 = parts.n - n1;
    const F result = parts.p * std::bit_cast<F>((n1 + 127) << 23) * std::bit_cast<F>((n2 + 127) << 23);
    // The special cases one after the other: chained this way, GCC vectorises
    // loops that feed a logarithm into the exponential.
    const F r = select(x < -126.f, splat<F>(0.f), result);
    return select(x != x, x, r);
}

/// log2(x) for x a positive normal float: every case but the special ones
/// (for any other x a value of no meaning, which log2Approx replaces).
template <class F, class I>
TESSALINE_HD F log2Normal(const F& x) {
    const I bits = std::bit_cast<I>(x);
    // x = m · 2^e with m in [sqrt(1/2), sqrt(2)).
    const F mantissa = std::bit_cast<F>((bits & 0x007FFFFF) | 0x3F800000);
    const auto halve = mantissa > 1.41421356f;
    const F u = select(halve, mantissa * 0.5f, mantissa) - 1.f;
    const F e = smallIntToFloat<F, I>((bits >> 23) - 127) + select(halve, splat<F>(1.f), splat<F>(0.f));
    // log2(1 + u) = u · P(u) with P near-minimax of degree 7 on the reduced
    // range (error below 5e-8), in Estrin's scheme: no division, so that the
    // loops it sits in stay on the multiply-add units.
    const F u2 = u * u;
    const F u4 = u2 * u2;
    const F p = ((1.44269478f + -0.721357167f * u) + u2 * (0.480939448f + -0.360087216f * u)) +
                u4 * ((0.286707461f + -0.250069052f * u) + u2 * (0.236890435f + -0.145744503f * u));
    return e + u * p;
}

template <class F, class I>
TESSALINE_HD F log2Approx(const F& x) {
    const I bits = std::bit_cast<I>(x);
    const I exponentBits = (bits >> 23) & 0xFF;
    // +inf and NaN give themselves, negatives NaN, zero and denormals (flushed
    // to zero) -inf: chained selects, as in exp2Approx.
    F r = select(exponentBits == 0xFF, x, log2Normal<F, I>(x));
    r = select(bits < 0, splat<F>(std::numeric_limits<float>::quiet_NaN()), r);
    return select(exponentBits == 0, splat<F>(-std::numeric_limits<float>::infinity()), r);
}
#endif

} // namespace detail

/// 2^x with the GPU's approximate exponential (relative error about 2^-22);
/// results below 2^-126 flush to zero, x >= 128 gives +inf, NaN stays NaN.
TESSALINE_HD float fastExp2(float x) {
#if defined(__CUDA_ARCH__)
    float result;
    asm("ex2.approx.ftz.f32 %0, %1;" : "=f"(result) : "f"(x));
    return result;
#else
    return detail::exp2Approx<float, int32_t>(x);
#endif
}

/// log2(x) with the GPU's approximate logarithm (absolute error about 2^-22 near
/// 1, relative elsewhere); zero and denormals give -inf, negatives NaN.
TESSALINE_HD float fastLog2(float x) {
#if defined(__CUDA_ARCH__)
    float result;
    asm("lg2.approx.ftz.f32 %0, %1;" : "=f"(result) : "f"(x));
    return result;
#else
    return detail::log2Approx<float, int32_t>(x);
#endif
}

/// fastExp2 in every lane.
TESSALINE_HD Rgb fastExp2(const Rgb& x) { return {fastExp2(x.r), fastExp2(x.g), fastExp2(x.b)}; }

/// fastLog2 in every lane.
TESSALINE_HD Rgb fastLog2(const Rgb& x) { return {fastLog2(x.r), fastLog2(x.g), fastLog2(x.b)}; }

/// fastExp2 for x in [-126, 127], where 2^x is a normal float: none of the
/// checks for the cases outside.
TESSALINE_HD float fastExp2Normal(float x) {
#if defined(__CUDA_ARCH__)
    return fastExp2(x);
#else
    return detail::exp2Normal<float, int32_t>(x);
#endif
}

/// fastLog2 for x a positive normal float (neither zero, denormal, infinite
/// nor NaN): none of the checks for the other cases.
TESSALINE_HD float fastLog2Normal(float x) {
#if defined(__CUDA_ARCH__)
    return fastLog2(x);
#else
    return detail::log2Normal<float, int32_t>(x);
#endif
}

TESSALINE_HD Rgb fastExp2Normal(const Rgb& x) {
    return {fastExp2Normal(x.r), fastExp2Normal(x.g), fastExp2Normal(x.b)};
}
TESSALINE_HD Rgb fastLog2Normal(const Rgb& x) {
    return {fastLog2Normal(x.r), fastLog2Normal(x.g), fastLog2Normal(x.b)};
}

} // namespace PAVO
