#pragma once
// Per-pixel maths of the separable Gaussian blur and its companions, shared by
// both back ends: what a blur reads and where it writes, the tap weights, the
// normalisation and fourth-channel rule, the taps beyond the first tile, the
// half-resolution steps of large blurs and the Sobel edges the grain stage
// blurs.

#include "common/GPU/Kernel/Device.h"

#include <math.h>

namespace PAVO {

/// Width of one tile of a Gaussian pass: taps up to this offset read the line
/// with edge clamping; taps beyond it belong to the extra tiles.
constexpr int kGaussianTile = 1024;

/// What a Gaussian pass needs to know about its kernel at the working level.
struct GaussianTaps {
    float sigma;    ///< standard deviation in pixels at the working level
    int radius;     ///< last tap offset, at least 1
    int extraTiles; ///< radius / kGaussianTile: tiles beyond the first

    /// Offsets 1..nearReach() are read with edge clamping.
    TESSALINE_HD int nearReach() const { return radius < kGaussianTile ? radius : kGaussianTile; }
};

/// The centre weight 1 / (σ √(2π)); every tap weight is a multiple of it.
TESSALINE_HD float gaussianNorm(float sigma) { return 1.f / (sigma * 2.50662827f); }

/// Weight of the tap at `offset`: norm × e^(−offset² / (2σ²)).
TESSALINE_HD float gaussianWeight(float norm, float sigma, int offset) {
    const float i = static_cast<float>(offset);
    return norm * expf(-(i * i) / (2.f * sigma * sigma));
}

/// The whole tail of the Gaussian from `offset` on: 0.5 × (1 − erf(offset / (σ√2))),
/// computed as 0.5 × erfc(…) so that small tails keep their precision.
TESSALINE_HD float gaussianTailWeight(float sigma, int offset) {
    return 0.5f * erfcf(static_cast<float>(offset) / (sigma * 1.41421356f));
}

/// The tap weights of a blur, computed once per blur: weights(i) =
/// gaussianWeight(norm, σ, i) for i = 0..radius, launched over radius + 1 × 1.
struct k_gaussianWeights {
    gpu::PackedImage<float> weights;
    float sigma;

    TESSALINE_DEVICE void operator()(int i, int) const {
        weights.write(i, 0, gaussianWeight(gaussianNorm(sigma), sigma, i));
    }
};

/// sum + sample × w with one rounding per channel, as CUDA's fused
/// multiply-add gives it: the far taps are summed so on every back end, so
/// that no compiler's choice to fuse or not changes them.
TESSALINE_HD float fusedAdd(float sum, float sample, float w) { return fmaf(sample, w, sum); }
TESSALINE_HD float2 fusedAdd(const float2& sum, const float2& sample, float w) {
    return make_float2(fmaf(sample.x, w, sum.x), fmaf(sample.y, w, sum.y));
}
TESSALINE_HD float4 fusedAdd(const float4& sum, const float4& sample, float w) {
    return make_float4(fmaf(sample.x, w, sum.x), fmaf(sample.y, w, sum.y), fmaf(sample.z, w, sum.z),
                       fmaf(sample.w, w, sum.w));
}

/// One tap beyond the first tile. Inside the line the sample counts with its
/// Gaussian weight, weights[offset]; beyond the line's end the sample (the
/// edge pixel, since reads clamp) takes the whole remaining tail instead and
/// that side of the kernel is finished. Returns whether the side goes on.
template <class T>
TESSALINE_HD bool addFarTap(int offset, bool inside, const T& sample, float sigma, const float* weights, T& sum,
                            float& weightSum) {
    const float w = inside ? weights[offset] : gaussianTailWeight(sigma, offset);
    sum = fusedAdd(sum, sample, w);
    weightSum += w;
    return inside;
}

/// The pass result from the weighted sum and the weight sum: every channel
/// normalised (multiplied by 1 / weightSum), except that a four-channel pass
/// blurs only red, green and blue and writes 1 / weightSum as the fourth channel.
TESSALINE_HD float gaussianResult(float sum, float weightSum) { return sum * (1.f / weightSum); }
TESSALINE_HD float2 gaussianResult(const float2& sum, float weightSum) { return sum * (1.f / weightSum); }
TESSALINE_HD float4 gaussianResult(const float4& sum, float weightSum) {
    const float r = 1.f / weightSum;
    float4 result = sum * r;
    result.w = r;
    return result;
}

/// Fourth channel of up-sampled four-channel images: 1; other formats keep
/// every channel.
TESSALINE_HD float withOpaqueAlpha(float v) { return v; }
TESSALINE_HD float2 withOpaqueAlpha(const float2& v) { return v; }
TESSALINE_HD float4 withOpaqueAlpha(const float4& v) { return make_float4(v.x, v.y, v.z, 1.f); }

/// What a blur reads: pixel (x, y) of its source, for (x, y) inside the
/// source's width() × height(). TexelRead reads an image as it stands; a
/// module's fused read applies its per-pixel step to what it reads (say a
/// linearisation), so that the blur sees the image that step would have made,
/// without a pass of its own over the frame.
template <class T>
struct TexelRead {
    gpu::Texture<T> image;

    TESSALINE_DEVICE T operator()(int x, int y) const { return image.texel(x, y); }
    TESSALINE_HD int width() const { return image.width; }
    TESSALINE_HD int height() const { return image.height; }
};

/// Where a blur's result goes: write(x, y, value) once for every pixel of
/// width() × height(). PixelWrite stores it in an image; a module's fused
/// write also takes the module's next per-pixel step with it (a merge into
/// accumulators, say), reading and writing pixel (x, y) of other images only.
template <class T>
struct PixelWrite {
    gpu::Surface<T> image;

    TESSALINE_DEVICE void operator()(int x, int y, const T& value) const { image.write(x, y, value); }
    TESSALINE_HD int width() const { return image.width; }
    TESSALINE_HD int height() const { return image.height; }
};

/// The [1 2 1] tent of three neighbours: left + 2 centre + right.
template <class T>
TESSALINE_HD T tent(const T& left, const T& centre, const T& right) {
    return left + centre * 2.f + right;
}
/// The [1 2 1] × [1 2 1] / 16 tent from the row tents above, at and below.
template <class T>
TESSALINE_HD T tent2D(const T& above, const T& centre, const T& below) {
    return (above + centre * 2.f + below) * 0.0625f;
}

/// The four values a source pixel a of the double-resolution step gives with
/// its right, lower and diagonal neighbours b, c, d: a itself, (a + b) / 2,
/// (a + c) / 2 and (a + b + c + d) / 4, a four-channel image's fourth channel 1.
template <class T>
struct UpsampledQuad {
    T a, right, below, diagonal;

    TESSALINE_HD static UpsampledQuad of(const T& a, const T& b, const T& c, const T& d) {
        return {withOpaqueAlpha(a), withOpaqueAlpha(halfway(a, b)), withOpaqueAlpha(halfway(a, c)),
                withOpaqueAlpha(centre(a, b, c, d))};
    }
    /// (a + b) / 2 and (a + b + c + d) / 4 of values of any type with + and ×
    /// float, before the fourth-channel rule: rows of the CPU runtime compute
    /// them with vectors.
    template <class V>
    TESSALINE_HD static V halfway(const V& a, const V& b) {
        return (a + b) * 0.5f;
    }
    template <class V>
    TESSALINE_HD static V centre(const V& a, const V& b, const V& c, const V& d) {
        return (a + b + c + d) * 0.25f;
    }
};

/// Half-resolution step of a large blur, launched over the output size: output
/// (x, y) stands for source pixel (2x, 2y), as k_halfResUp expects, and is the
/// [1 2 1] × [1 2 1] / 16 tent around it (edge-clamped), so that every source
/// pixel counts and fine detail does not alias into the blur.
template <class T, class Read = TexelRead<T>>
struct k_halfResDown {
    Read source;
    gpu::Surface<T> destination;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const int sx = 2 * x, sy = 2 * y;
        destination.write(x, y, tent2D(rowTent(sx, sy - 1), rowTent(sx, sy), rowTent(sx, sy + 1)));
    }

private:
    /// Source pixel (x, y), edge-clamped.
    TESSALINE_DEVICE T texel(int x, int y) const {
        return source(gpu::clampIndex(x, source.width()), gpu::clampIndex(y, source.height()));
    }
    /// The tent along row `y` around column `x`.
    TESSALINE_DEVICE T rowTent(int x, int y) const { return tent(texel(x - 1, y), texel(x, y), texel(x + 1, y)); }
};

/// Double-resolution step back from a blurred level, launched over the source
/// size w × h. Source pixel (x, y) with its right, lower and diagonal
/// neighbours a, b, c, d (edge-clamped) gives destination (2x, 2y) = a,
/// (2x+1, 2y) = (a+b)/2, (2x, 2y+1) = (a+c)/2, (2x+1, 2y+1) = (a+b+c+d)/4; the
/// fourth channel of a four-channel image is 1. The destination is at most one
/// pixel wider and taller than twice the source: its last column beyond 2w
/// repeats column 2w − 1 and its last row beyond 2h repeats row 2h − 1, so every
/// destination pixel is written, exactly once. Writes beyond the destination are
/// skipped.
template <class T, class Write = PixelWrite<T>>
struct k_halfResUp {
    gpu::Texture<T> source;
    Write destination;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const UpsampledQuad<T> q = UpsampledQuad<T>::of(source.texel(x, y), source.texel(x + 1, y),
                                                        source.texel(x, y + 1), source.texel(x + 1, y + 1));
        const int dx = 2 * x, dy = 2 * y;
        put(dx, dy, q.a);
        put(dx + 1, dy, q.right);
        put(dx, dy + 1, q.below);
        put(dx + 1, dy + 1, q.diagonal);
        // The last source column and row also fill the destination's odd remainder.
        const bool extraColumn = x == source.width - 1 && 2 * source.width < destination.width();
        const bool extraRow = y == source.height - 1 && 2 * source.height < destination.height();
        if (extraColumn) {
            put(dx + 2, dy, q.right);
            put(dx + 2, dy + 1, q.diagonal);
        }
        if (extraRow) {
            put(dx, dy + 2, q.below);
            put(dx + 1, dy + 2, q.diagonal);
        }
        if (extraColumn && extraRow) put(dx + 2, dy + 2, q.diagonal);
    }

private:
    TESSALINE_DEVICE void put(int x, int y, const T& value) const {
        if (x < destination.width() && y < destination.height()) destination(x, y, value);
    }
};

/// As a blur's read: the Sobel edge magnitude √(Gx² + Gy²) of a one-channel
/// image (a luminance) over the 3 × 3 neighbourhood of (x, y), edge-clamped,
/// with Gx = (−1 0 1; −2 0 2; −1 0 1) and Gy = (−1 −2 −1; 0 0 0; 1 2 1) over
/// rows y − 1, y, y + 1 and columns x − 1, x, x + 1. A blur of it blurs the
/// edges without a pass that makes them.
struct SobelRead {
    gpu::Surface<float> image;

    TESSALINE_DEVICE float operator()(int x, int y) const {
        const int last = image.width - 1, bottom = image.height - 1;
        const int left = x > 0 ? x - 1 : 0, right = x < last ? x + 1 : last;
        const int up = y > 0 ? y - 1 : 0, down = y < bottom ? y + 1 : bottom;
        const float a = image.read(left, up), b = image.read(x, up), c = image.read(right, up);
        const float d = image.read(left, y), f = image.read(right, y);
        const float g = image.read(left, down), h = image.read(x, down), i = image.read(right, down);
        const float gx = (c - a) + 2.f * (f - d) + (i - g);
        const float gy = (g - a) + 2.f * (h - b) + (i - c);
        return sqrtf(gx * gx + gy * gy);
    }
    TESSALINE_HD int width() const { return image.width; }
    TESSALINE_HD int height() const { return image.height; }
};

} // namespace PAVO
