#pragma once
// The rows of the half- and double-resolution steps of large blurs on the CPU
// runtime: the [1 2 1] tents and the upsampled quads of GaussianKernels.h, a
// four-channel pixel per vector and four pixels per 16-float vector, with the
// same sums as the per-pixel kernels.

#include "common/GPU/Filters/GaussianPixels_CPU.h"

namespace PAVO::gaussian_cpu {

/// Four neighbouring four-channel pixels as one 16-float vector: the half- and
/// double-resolution steps take four pixels at a time this way, moving whole
/// pixels with vector shuffles. (Kept within functions: a 64-byte vector may
/// not cross a call in a build without AVX-512.)
using QuadLanes = float __attribute__((vector_size(64)));

[[gnu::always_inline]] inline void loadQuad(QuadLanes& to, const float4* from) { std::memcpy(&to, from, sizeof to); }
[[gnu::always_inline]] inline void storeQuad(float4* to, const QuadLanes& from) { std::memcpy(to, &from, sizeof from); }

/// Pixel x of a row as the row steps compute with it: a four-channel pixel
/// as one vector, other pixels as they are.
template <class T>
auto pixelAt(const T* row, int x) {
    if constexpr (std::is_same_v<T, float4>)
        return lanesOf(row[x]);
    else
        return row[x];
}
template <class T, class V>
void storePixelAt(T* row, int x, const V& value) {
    if constexpr (std::is_same_v<T, float4>)
        storeLanes(row + x, value);
    else
        gpu::storeAt(row, static_cast<size_t>(x), value);
}

/// Outputs x = 1, 2, … of tentRow four at a time while x + 3 < `end` (all four
/// inside the rows); returns the first x left. Each is summed as tent and
/// tent2D sum it, written out here for vectors of four pixels.
[[gnu::always_inline]] inline int tentQuads(const float4* above, const float4* centre, const float4* below, int end,
                                            float4* out) {
    int x = 1;
    for (; x + 3 < end; x += 4) {
        const float4* rows[3] = {above, centre, below};
        QuadLanes tents[3];
        for (int r = 0; r < 3; ++r) {
            // Columns 2x … 2x + 7 and 2x − 1 … 2x + 6.
            QuadLanes from2x[2], from2xLess1[2];
            for (int h = 0; h < 2; ++h) {
                loadQuad(from2x[h], rows[r] + 2 * x + 4 * h);
                loadQuad(from2xLess1[h], rows[r] + 2 * x - 1 + 4 * h);
            }
            // Columns 2(x + i) − 1, 2(x + i) and 2(x + i) + 1 for i = 0 … 3:
            // every other pixel of the eight.
            const QuadLanes left = __builtin_shufflevector(from2xLess1[0], from2xLess1[1], 0, 1, 2, 3, 8, 9, 10, 11, 16,
                                                           17, 18, 19, 24, 25, 26, 27);
            const QuadLanes middle =
                __builtin_shufflevector(from2x[0], from2x[1], 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
            const QuadLanes right = __builtin_shufflevector(from2x[0], from2x[1], 4, 5, 6, 7, 12, 13, 14, 15, 20, 21,
                                                            22, 23, 28, 29, 30, 31);
            tents[r] = left + middle * 2.f + right;
        }
        storeQuad(out + x, (tents[0] + tents[1] * 2.f + tents[2]) * 0.0625f);
    }
    return x;
}

/// out[x] = the tent around column 2x of the rows above, at and below (each
/// `width` pixels), edge-clamped, for x in [0, count).
template <class T>
TESSALINE_CPU_DISPATCHED void tentRow(const T* above, const T* centre, const T* below, int width, int count, T* out) {
    const auto columnTent = [&](int left, int c, int right) {
        return tent2D(tent(pixelAt(above, left), pixelAt(above, c), pixelAt(above, right)),
                      tent(pixelAt(centre, left), pixelAt(centre, c), pixelAt(centre, right)),
                      tent(pixelAt(below, left), pixelAt(below, c), pixelAt(below, right)));
    };
    const auto clamped = [&](int x) {
        const int c = 2 * x;
        return columnTent(c > 0 ? c - 1 : 0, c, c + 1 < width ? c + 1 : width - 1);
    };
    // Columns 2x − 1 and 2x + 1 lie inside the rows for x from 1 to (width − 2) / 2.
    const int interiorEnd = std::min(count, (width - 2) / 2 + 1);
    if (count > 0) storePixelAt(out, 0, clamped(0));
    int x = 1;
    if constexpr (std::is_same_v<T, float4>) x = tentQuads(above, centre, below, interiorEnd, out);
    for (; x < interiorEnd; ++x) storePixelAt(out, x, columnTent(2 * x - 1, 2 * x, 2 * x + 1));
    for (int x = std::max(interiorEnd, 1); x < count; ++x) storePixelAt(out, x, clamped(x));
}

/// Source columns x = 0, 1, … of upsampleRow (four-channel rows) four at a
/// time while x + 3 < `pairs`; returns the first x left. The values are
/// UpsampledQuad's halfway and centre, written out here for vectors of four
/// pixels, with the fourth channel 1.
[[gnu::always_inline]] inline int upsampleQuads(const float4* s0, const float4* s1, bool lower, int pairs,
                                                float4* out) {
    const QuadLanes ones = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int x = 0;
    for (; x + 3 < pairs; x += 4) {
        QuadLanes a, b, c, d;
        loadQuad(a, s0 + x);
        loadQuad(b, s0 + x + 1);
        QuadLanes even = a, odd = (a + b) * 0.5f;
        if (lower) {
            loadQuad(c, s1 + x);
            loadQuad(d, s1 + x + 1);
            even = (a + c) * 0.5f;
            odd = (a + b + c + d) * 0.25f;
        }
        // Every fourth channel 1, then destination columns 2x … 2x + 7: the
        // even and odd values in turn.
        even = __builtin_shufflevector(even, ones, 0, 1, 2, 19, 4, 5, 6, 23, 8, 9, 10, 27, 12, 13, 14, 31);
        odd = __builtin_shufflevector(odd, ones, 0, 1, 2, 19, 4, 5, 6, 23, 8, 9, 10, 27, 12, 13, 14, 31);
        storeQuad(out + 2 * x,
                  __builtin_shufflevector(even, odd, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23));
        storeQuad(out + 2 * x + 4,
                  __builtin_shufflevector(even, odd, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31));
    }
    return x;
}

/// A destination row of the double-resolution step from source rows s0 (its
/// source row) and s1 (the one below, clamped): the upper values (a, right) on
/// an even row, the lower ones (below, diagonal) on an odd row or the row of
/// the odd remainder.
template <class T>
TESSALINE_CPU_DISPATCHED void upsampleRow(const T* s0, const T* s1, bool lower, int sourceWidth, int width, T* out) {
    // Destination columns 2x and 2x + 1 from source columns x and x + 1.
    const int pairs = std::min(sourceWidth - 1, width / 2);
    if constexpr (std::is_same_v<T, float4>) {
        // A pixel per vector (the quad's values, then its fourth-channel rule).
        using Quad = UpsampledQuad<float4>;
        const auto opaque = [](PixelLanes v) {
            v[3] = 1.f;
            return v;
        };
        int x = upsampleQuads(s0, s1, lower, pairs, out);
        for (; x < pairs; ++x) {
            const PixelLanes a = lanesOf(s0[x]), b = lanesOf(s0[x + 1]), c = lanesOf(s1[x]), d = lanesOf(s1[x + 1]);
            storeLanes(out + 2 * x, opaque(lower ? Quad::halfway(a, c) : a));
            storeLanes(out + 2 * x + 1, opaque(lower ? Quad::centre(a, b, c, d) : Quad::halfway(a, b)));
        }
    } else {
        for (int x = 0; x < pairs; ++x) {
            const UpsampledQuad<T> q = UpsampledQuad<T>::of(s0[x], s0[x + 1], s1[x], s1[x + 1]);
            gpu::storeAt(out, static_cast<size_t>(2 * x), lower ? q.below : q.a);
            gpu::storeAt(out, static_cast<size_t>(2 * x + 1), lower ? q.diagonal : q.right);
        }
    }
    // The last source column, its right neighbour clamped to itself, fills the
    // rest, the odd remainder with its right values.
    const int last = sourceWidth - 1;
    const UpsampledQuad<T> q = UpsampledQuad<T>::of(s0[last], s0[last], s1[last], s1[last]);
    for (int x = 2 * pairs; x < width; ++x)
        gpu::storeAt(out, static_cast<size_t>(x),
                     x == 2 * last ? (lower ? q.below : q.a) : (lower ? q.diagonal : q.right));
}

} // namespace PAVO::gaussian_cpu
