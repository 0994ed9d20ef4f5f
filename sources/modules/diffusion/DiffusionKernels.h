#pragma once
// The diffusion kernels: the frame in linear light (with the optional
// highlight and saturation enhancement), seven blur levels merged into a
// running blend and a running maximum, the glow mixed back by the strength,
// the optional enhancement of the glow, and the return to ACEScct. The merges
// are the writes of the level blurs; the plain look decodes the frame where
// it reads it, so that its blurs are its only passes over the frame.

#include "kernels/HighlightBoost.h"
#include "kernels/SaturationModel.h"

#include <math.h>

namespace PAVO {

// ---------------------------------------------------------------------------
// Kernels.

TESSALINE_HD float channelSum(const Rgb& c) { return red(c) + green(c) + blue(c); }

/// ACEScct → linear for the enhanced look: highlights boosted first and the
/// saturation shaped by 1 / saturation boost at the same light (the luminance
/// ratio goes to the mask). The plain look's linearisation is DiffusionFrame's
/// decode.
struct k_linearizationBoostDiffusion {
    gpu::Surface<float4> working;
    gpu::Surface<float> mask;
    HighlightBoost boost;
    float saturationExponent; ///< 1 / saturation boost

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb code = rgbOf(working.read(x, y));
        const Rgb linear = decodeCurve(boostHighlights(code, boost), ACESCCT_CURVES.decode);
        const Rgb shaped = decodeCurve(shapeSaturation(encodeCurve(linear, ACESCCT_CURVES.encode), saturationExponent),
                                       ACESCCT_CURVES.decode);
        const float ratio = fmaxf(channelSum(linear), 0.0001f) / fmaxf(channelSum(shaped), 0.0001f);
        working.write(x, y, withAlpha(shaped * ratio, 1.f));
        mask.write(x, y, ratio);
    }
};

/// The linear frame diffusion blurs, at pixel (x, y) of the working image:
/// with `Decoded` the working image still holds ACEScct and is decoded where it
/// is read (the plain look, whose linearisation is that decode alone);
/// otherwise the linearisation has made it linear in place. As a blur's read,
/// the frame with alpha 1.
template <bool Decoded>
struct DiffusionFrame {
    gpu::Surface<float4> working;

    TESSALINE_DEVICE Rgb linear(int x, int y) const {
        const Rgb v = rgbOf(working.read(x, y));
        if constexpr (Decoded) return decodeCurve(v, ACESCCT_CURVES.decode);
        return v;
    }
    TESSALINE_DEVICE float4 operator()(int x, int y) const { return withAlpha(linear(x, y), 1.f); }
    TESSALINE_HD int width() const { return working.width; }
    TESSALINE_HD int height() const { return working.height; }
};

/// Level b merged into the running blend p: p + weight (b − p).
TESSALINE_HD Rgb blendLevel(const Rgb& p, const Rgb& b, float weight) { return p + weight * (b - p); }
/// The running maximum q after blend m: max(q, m) per channel.
TESSALINE_HD Rgb maximumOf(const Rgb& q, const Rgb& m) { return select(q >= m, q, m); }

/// The write of an odd level but the last: the level before it, still in
/// `level` (this write is the first to replace it), and this level merged in
/// turn into the running blend and maximum (alpha 1), so that the accumulators
/// are read and written once for two levels; this level kept for the next
/// level's blur. The `First` pair merges into the linear frame itself.
template <bool First, bool Decoded>
struct k_diffusionModule_BlendMerge {
    float earlierWeight;
    float weight;
    DiffusionFrame<Decoded> frame;
    gpu::Surface<float4> level;
    gpu::Surface<float4> blend;
    gpu::Surface<float4> maximum;

    TESSALINE_DEVICE void operator()(int x, int y, const float4& blurred) const {
        const Rgb earlier = rgbOf(level.read(x, y));
        Rgb m, q;
        if constexpr (First) {
            const Rgb a = frame.linear(x, y);
            m = blendLevel(a, earlier, earlierWeight);
            q = maximumOf(a, m);
        } else {
            m = blendLevel(rgbOf(blend.read(x, y)), earlier, earlierWeight);
            q = maximumOf(rgbOf(maximum.read(x, y)), m);
        }
        m = blendLevel(m, rgbOf(blurred), weight);
        level.write(x, y, blurred);
        blend.write(x, y, withAlpha(m, 1.f));
        maximum.write(x, y, withAlpha(maximumOf(q, m), 1.f));
    }
    TESSALINE_HD int width() const { return level.width; }
    TESSALINE_HD int height() const { return level.height; }
};

/// The glow mixed into linear frame a by the strength: a + strength (max(glow, a) − a).
TESSALINE_HD Rgb mixGlow(const Rgb& a, const Rgb& glow, float strength) {
    return a + strength * (select(glow >= a, glow, a) - a);
}

/// How the enhanced look treats the glow.
struct GlowEnhancement {
    Mat3 temperature;         ///< the colour shift of the glow's light (linear AP1)
    float saturationExponent; ///< saturation boost
    HighlightBoost boost;
};

/// The enhanced glow of linear frame `linear` with luminance ratio `ratio` (0:
/// none): the glow's own light d = max(0, glow − linear), with `Temperature`
/// shifted along the daylight locus and kept at or above 0, added to the frame
/// with its luminance ratio undone and its saturation restored by the
/// saturation boost.
template <bool Temperature>
TESSALINE_DEVICE Rgb enhancedGlow(const Rgb& linear, const Rgb& glow, float ratio, const GlowEnhancement& e) {
    const Rgb light = glow - linear;
    Rgb d = select(light > 0.f, light, splat<Rgb>(0.f));
    if constexpr (Temperature) {
        const Rgb shifted = applyMatrix(e.temperature, d);
        d = select(shifted > 0.f, shifted, splat<Rgb>(0.f));
    }
    const Rgb frame = ratio != 0.f ? linear / ratio : linear;
    const Rgb restored = decodeCurve(shapeSaturation(encodeCurve(frame, ACESCCT_CURVES.encode), e.saturationExponent),
                                     ACESCCT_CURVES.decode);
    return restored + d;
}

/// The last level's write: merged as the others, the glow (the running
/// maximum) mixed in by the strength, and the working image back in ACEScct
/// (alpha 1). With `Enhance` (the frame linearised, boosted and shaped, the
/// luminance ratios in the mask) the glow is enhanced and the highlight boost
/// undone; `Temperature` shifts the glow's colour.
template <bool Enhance, bool Temperature>
struct k_diffusionModule_FinalMerge {
    float weight;
    float strength;
    DiffusionFrame<!Enhance> frame;
    gpu::Surface<float4> blend;
    gpu::Surface<float4> maximum;
    gpu::Surface<float> mask;
    GlowEnhancement enhancement;

    TESSALINE_DEVICE void operator()(int x, int y, const float4& blurred) const {
        const Rgb m = blendLevel(rgbOf(blend.read(x, y)), rgbOf(blurred), weight);
        const Rgb a = frame.linear(x, y);
        const Rgb glow = mixGlow(a, maximumOf(rgbOf(maximum.read(x, y)), m), strength);
        if constexpr (Enhance) {
            const Rgb enhanced = enhancedGlow<Temperature>(a, glow, mask.read(x, y), enhancement);
            const Rgb code = encodeCurve(enhanced, ACESCCT_CURVES.encode);
            frame.working.write(x, y, withAlpha(unboostHighlights(code, enhancement.boost), 1.f));
        } else {
            frame.working.write(x, y, withAlpha(encodeCurve(glow, ACESCCT_CURVES.encode), 1.f));
        }
    }
    TESSALINE_HD int width() const { return blend.width; }
    TESSALINE_HD int height() const { return blend.height; }
};

} // namespace PAVO
