#pragma once
// Per-pixel maths of the Lanczos-3 resampling, shared by both back ends. The
// kernel's weight is a product of one weight per axis, so the resampling runs
// as a horizontal and a vertical pass, each normalised by its own weight sum;
// their product is the two-dimensional normalised sum exactly. The weights of
// an output column (row) are the same for every row (column), so each axis
// gets a table of them first and the passes only read it.

#include "common/GPU/Kernel/Device.h"

#include <math.h>

namespace PAVO {

/// sin(πt) / (πt), 1 at 0.
TESSALINE_HD float normalizedSinc(float t) {
    if (t == 0.f) return 1.f;
    const float a = 3.14159265358979f * t;
    return sinf(a) / a;
}

/// The Lanczos-3 window: sinc(t) × sinc(t / 3) inside (−3, 3), 0 elsewhere.
TESSALINE_HD float lanczos3(float t) {
    return (t > -3.f && t < 3.f) ? normalizedSinc(t) * normalizedSinc(t / 3.f) : 0.f;
}

/// How one axis is resampled at `scale` (output pixels per source pixel): the
/// kernel is widened by 1 / scale when reducing, and reaches `radius` source
/// pixels on either side of the source position.
struct LanczosAxis {
    float scale;
    float widening; ///< min(1, scale): the factor applied to tap distances
    int radius;     ///< ceil(3 / widening)

    /// Taps per output position: 2·radius + 1.
    TESSALINE_HD int taps() const { return 2 * radius + 1; }
    /// Source position of output position `out`: (out + 0.5) / scale − 0.5.
    TESSALINE_HD float source(int out) const { return (static_cast<float>(out) + 0.5f) / scale - 0.5f; }
    /// Source pixel of tap 0 of output position `out`: floor(source) − radius.
    TESSALINE_HD int firstTap(int out) const { return static_cast<int>(floorf(source(out))) - radius; }
    /// Unnormalised weight of tap k (0..taps() − 1) of output position `out`:
    /// L(widening × (k − radius − frac(source))).
    TESSALINE_HD float weight(int out, int k) const {
        const float u = source(out);
        return lanczos3(widening * (static_cast<float>(k - radius) - (u - floorf(u))));
    }
};

TESSALINE_HD LanczosAxis lanczosAxis(float scale) {
    const float widening = scale < 1.f ? scale : 1.f;
    return {scale, widening, static_cast<int>(ceilf(3.f / widening))};
}

/// How many rows from the top of a `height`-row intermediate the vertical pass
/// along `down` reads: up to the last tap of its last output row (taps above
/// row 0 read row 0). When enlarging, the rows below are never read, so the
/// horizontal pass leaves them out.
TESSALINE_HD int lanczosRowsRead(const LanczosAxis& down, int height) {
    const int last = down.firstTap(height - 1) + down.taps();
    return last < 1 ? 1 : (last > height ? height : last);
}

/// Fills row `out` of a taps() × n weight table with the weights of output
/// position `out`, divided by their sum. Launched over 1 × n.
struct k_lanczosWeights {
    gpu::Surface<float> table;
    LanczosAxis axis;

    TESSALINE_DEVICE void operator()(int, int out) const {
        float sum = 0.f;
        for (int k = 0; k < axis.taps(); ++k) sum += axis.weight(out, k);
        const float scale = 1.f / sum;
        for (int k = 0; k < axis.taps(); ++k) table.write(k, out, axis.weight(out, k) * scale);
    }
};

/// One Lanczos pass along x (Vertical false) or y (true): with `out` the
/// output position along the axis, destination (x, y) = Σ_k weights(k, out) ×
/// the source pixel firstTap(out) + k along the axis, reads clamped to the
/// edge. This is the CUDA body of the passes; the CPU runtime has its own
/// (LanczosPasses.h).
template <bool Vertical>
struct k_lanczosFilter {
    gpu::Texture<float4> source;
    gpu::Surface<float4> destination;
    gpu::Texture<float> weights;
    LanczosAxis axis;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const int out = Vertical ? y : x;
        const int first = axis.firstTap(out);
        float4 sum = make_float4(0.f, 0.f, 0.f, 0.f);
        for (int k = 0; k < axis.taps(); ++k) {
            const float4 p = Vertical ? source.texel(x, first + k) : source.texel(first + k, y);
            sum = sum + p * weights.texel(k, out);
        }
        destination.write(x, y, sum);
    }
};
using k_lanczosFilterH = k_lanczosFilter<false>;
using k_lanczosFilterV = k_lanczosFilter<true>;

} // namespace PAVO
