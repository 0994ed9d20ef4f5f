#pragma once
// The diffusion kernels: the frame in linear light (with the optional
// highlight and saturation enhancement), seven blur levels merged into a
// running blend and a running maximum, the glow mixed back by the strength,
// the optional enhancement of the glow, and the return to ACEScct.

#include "kernels/HighlightBoost.h"
#include "kernels/SaturationModel.h"

#include <math.h>

namespace PAVO {

// ---------------------------------------------------------------------------
// Kernels.

TESSALINE_HD float channelSum(const Rgb& c) { return red(c) + green(c) + blue(c); }

/// ACEScct → linear; with `Enhance`, highlights boosted first and the
/// saturation shaped by 1 / saturation boost at the same light (the luminance
/// ratio goes to the mask).
template <bool Enhance>
struct k_linearizationBoostDiffusion {
    gpu::Surface<float4> working;
    gpu::Surface<float> mask;
    HighlightBoost boost;
    float saturationExponent; ///< 1 / saturation boost

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb code = rgbOf(working.read(x, y));
        if constexpr (!Enhance) {
            working.write(x, y, withAlpha(decodeCurve(code, ACESCCT_CURVES.decode), 1.f));
        } else {
            const Rgb linear = decodeCurve(boostHighlights(code, boost), ACESCCT_CURVES.decode);
            const Rgb shaped = decodeCurve(
                shapeSaturation(encodeCurve(linear, ACESCCT_CURVES.encode), saturationExponent), ACESCCT_CURVES.decode);
            const float ratio = fmaxf(channelSum(linear), 0.0001f) / fmaxf(channelSum(shaped), 0.0001f);
            working.write(x, y, withAlpha(shaped * ratio, 1.f));
            mask.write(x, y, ratio);
        }
    }
};

/// One blur level into the running blend and maximum: m = p + weight (b − p),
/// blendOut = m, maxOut = max(q, m); alpha 1.
struct k_diffusionModule_BlendMerge {
    float weight;
    gpu::Surface<float4> level;
    gpu::Surface<float4> blendIn;
    gpu::Surface<float4> maxIn;
    gpu::Surface<float4> blendOut;
    gpu::Surface<float4> maxOut;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb p = rgbOf(blendIn.read(x, y)), q = rgbOf(maxIn.read(x, y));
        const Rgb m = p + weight * (rgbOf(level.read(x, y)) - p);
        blendOut.write(x, y, withAlpha(m, 1.f));
        maxOut.write(x, y, withAlpha(select(q >= m, q, m), 1.f));
    }
};

/// The glow mixed in by the strength: a + strength (max(glow, a) − a); alpha 1.
struct k_diffusionModule_FinalMerge {
    float strength;
    gpu::Surface<float4> working;
    gpu::Surface<float4> glow;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb a = rgbOf(working.read(x, y)), c = rgbOf(glow.read(x, y));
        glow.write(x, y, withAlpha(a + strength * (select(c >= a, c, a) - a), 1.f));
    }
};

/// The glow's own light d = max(0, glow − working), with `Temperature` shifted
/// along the daylight locus by `temperature` (AP1 → AP1) and kept at or above 0,
/// added to the working image with its luminance ratio undone and its
/// saturation restored by the saturation boost; alpha 1.
template <bool Temperature>
struct k_diffusionModule_Enhance {
    gpu::Surface<float4> working;
    gpu::Surface<float> mask;
    gpu::Surface<float4> glow;
    Mat3 temperature;
    float saturationExponent; ///< saturation boost

    TESSALINE_DEVICE void operator()(int x, int y) const {
        Rgb linear = rgbOf(working.read(x, y));
        const Rgb light = rgbOf(glow.read(x, y)) - linear;
        Rgb d = select(light > 0.f, light, splat<Rgb>(0.f));
        if constexpr (Temperature) {
            const Rgb shifted = applyMatrix(temperature, d);
            d = select(shifted > 0.f, shifted, splat<Rgb>(0.f));
        }
        const float ratio = mask.read(x, y);
        if (ratio != 0.f) linear = linear / ratio;
        const Rgb restored = decodeCurve(
            shapeSaturation(encodeCurve(linear, ACESCCT_CURVES.encode), saturationExponent), ACESCCT_CURVES.decode);
        glow.write(x, y, withAlpha(restored + d, 1.f));
    }
};

/// The glow back to ACEScct into the working image, with `Enhance` the
/// highlight boost undone; alpha 1.
template <bool Enhance>
struct k_logarizationUnboostDiffusion {
    gpu::Surface<float4> glow;
    gpu::Surface<float4> working;
    HighlightBoost boost;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb code = encodeCurve(rgbOf(glow.read(x, y)), ACESCCT_CURVES.encode);
        working.write(x, y, withAlpha(Enhance ? unboostHighlights(code, boost) : code, 1.f));
    }
};

} // namespace PAVO
