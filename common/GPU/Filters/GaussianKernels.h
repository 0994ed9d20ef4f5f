#pragma once
// Per-pixel maths of the separable Gaussian blur and its companions, shared by
// both back ends: the tap weights, the normalisation and fourth-channel rule,
// the taps beyond the first tile, the half-resolution steps of large blurs and
// the Sobel edge kernel of the grain stage.

#include "common/GPU/Device.h"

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

/// One tap beyond the first tile. Inside the line the sample counts with its
/// Gaussian weight; beyond the line's end the sample (the edge pixel, since
/// reads clamp) takes the whole remaining tail instead and that side of the
/// kernel is finished. Returns whether the side goes on.
template <class T>
TESSALINE_HD bool addFarTap(int offset, bool inside, const T& sample, float sigma, float norm, T& sum,
                            float& weightSum) {
    const float w = inside ? gaussianWeight(norm, sigma, offset) : gaussianTailWeight(sigma, offset);
    sum = sum + sample * w;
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

/// Half-resolution step of a large blur, launched over the output size: output
/// (x, y) stands for source pixel (2x, 2y), as k_halfResUp expects, and is the
/// [1 2 1] × [1 2 1] / 16 tent around it (edge-clamped), so that every source
/// pixel counts and fine detail does not alias into the blur.
template <class T>
struct k_halfResDown {
    gpu::Texture<T> source;
    gpu::Surface<T> destination;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const int sx = 2 * x, sy = 2 * y;
        const T above = tent(sx, sy - 1), centre = tent(sx, sy), below = tent(sx, sy + 1);
        destination.write(x, y, (above + centre * 2.f + below) * 0.0625f);
    }

private:
    /// Unnormalised [1 2 1] along row `y` around column `x`.
    TESSALINE_DEVICE T tent(int x, int y) const {
        return source.texel(x - 1, y) + source.texel(x, y) * 2.f + source.texel(x + 1, y);
    }
};

/// Double-resolution step back from a blurred level, launched over the source
/// size w × h. Source pixel (x, y) with its right, lower and diagonal
/// neighbours a, b, c, d (edge-clamped) gives destination (2x, 2y) = a,
/// (2x+1, 2y) = (a+b)/2, (2x, 2y+1) = (a+c)/2, (2x+1, 2y+1) = (a+b+c+d)/4; the
/// fourth channel of a four-channel image is 1. The destination is at most one
/// pixel wider and taller than twice the source: its last column beyond 2w
/// repeats column 2w − 1 and its last row beyond 2h repeats row 2h − 1, so every
/// destination pixel is written. Writes beyond the destination are skipped.
template <class T>
struct k_halfResUp {
    gpu::Texture<T> source;
    gpu::Surface<T> destination;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const T a = source.texel(x, y), b = source.texel(x + 1, y);
        const T c = source.texel(x, y + 1), d = source.texel(x + 1, y + 1);
        const T right = withOpaqueAlpha((a + b) * 0.5f);
        const T below = withOpaqueAlpha((a + c) * 0.5f);
        const T diagonal = withOpaqueAlpha((a + b + c + d) * 0.25f);
        const int dx = 2 * x, dy = 2 * y;
        put(dx, dy, withOpaqueAlpha(a));
        put(dx + 1, dy, right);
        put(dx, dy + 1, below);
        put(dx + 1, dy + 1, diagonal);
        // The last source column and row also fill the destination's odd remainder.
        const bool extraColumn = x == source.width - 1 && 2 * source.width < destination.width;
        const bool extraRow = y == source.height - 1 && 2 * source.height < destination.height;
        if (extraColumn) {
            put(dx + 2, dy, right);
            put(dx + 2, dy + 1, diagonal);
        }
        if (extraRow) {
            put(dx, dy + 2, below);
            put(dx + 1, dy + 2, diagonal);
        }
        if (extraColumn && extraRow) put(dx + 2, dy + 2, diagonal);
    }

private:
    TESSALINE_DEVICE void put(int x, int y, const T& value) const {
        if (x < destination.width && y < destination.height) destination.write(x, y, value);
    }
};

/// Sobel edge magnitude √(Gx² + Gy²) of the weighted channel sum
/// w.x R + w.y G + w.z B (a luminance) over the 3 × 3 neighbourhood
/// (edge-clamped), written to a one-channel image. Launch pixel (x, y) is
/// image pixel (x + originX, y + originY). `Clamped` reads the texture, which
/// clamps to the edge; interior pixels, whose neighbourhoods lie inside the
/// image, read the surface without clamps, so that the row loop vectorises:
/// sobelEdges (GaussianFilter.h) launches both.
template <bool Clamped>
struct k_sobelFilter {
    gpu::Texture<float4> source;
    gpu::Surface<float4> inside; ///< the same image
    gpu::Surface<float> destination;
    float4 weights;
    int originX, originY;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const int px = x + originX, py = y + originY;
        const float a = luminance(px - 1, py - 1), b = luminance(px, py - 1), c = luminance(px + 1, py - 1);
        const float d = luminance(px - 1, py), f = luminance(px + 1, py);
        const float g = luminance(px - 1, py + 1), h = luminance(px, py + 1), i = luminance(px + 1, py + 1);
        const float gx = (c - a) + 2.f * (f - d) + (i - g);
        const float gy = (g - a) + 2.f * (h - b) + (i - c);
        destination.write(px, py, sqrtf(gx * gx + gy * gy));
    }

private:
    TESSALINE_DEVICE float luminance(int x, int y) const {
        const float4 p = Clamped ? source.texel(x, y) : inside.read(x, y);
        return weights.x * p.x + weights.y * p.y + weights.z * p.z;
    }
};

} // namespace PAVO
