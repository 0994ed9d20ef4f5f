#pragma once
// The halation kernels: highlights boosted into linear light, the light a
// blur carries into darker surroundings isolated as the halo, and the halo
// tinted in log space, added back and the boost undone.

#include "kernels/HighlightBoost.h"

namespace PAVO {

/// What the halation kernels read, decided once per frame on the host.
struct HalationParams {
    HighlightBoost boost;
    Rgb tint;               ///< HSV(hue, Δ sat, Δ brightness) as RGB
    float blend;            ///< global blend
    float protectPower;     ///< e = 1 + protect midtones
    float protectSharpness; ///< s = 60 × protect midtones
};

/// ACEScct → linear with the highlight boost; alpha 1.
struct k_linearizationBoostHalation {
    gpu::Surface<float4> working;
    HighlightBoost boost;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb boosted = boostHighlights(rgbOf(working.read(x, y)), boost);
        working.write(x, y, withAlpha(decodeCurve(boosted, ACESCCT_CURVES.decode), 1.f));
    }
};

/// softplus(t) = max(0, t) + ln(1 + e^−|t|), a smooth max(0, t).
TESSALINE_HD float softplus(float t) {
    constexpr float kLog2E = 1.44269504f, kLn2 = 0.693147181f;
    const float magnitude = t < 0.f ? -t : t;
    return (t > 0.f ? t : 0.f) + kLn2 * fastLog2(1.f + fastExp2(-magnitude * kLog2E));
}

/// The halo: d = max(0, blurred − working) per channel; with `Protect`, low
/// levels are crushed towards d^e: exp(e · ln d − softplus(s · ln d) / 60).
template <bool Protect>
struct k_halationModule_PartOne {
    gpu::Surface<float4> working;
    gpu::Surface<float4> blurred;
    gpu::Surface<float4> halo;
    float protectPower;
    float protectSharpness;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb light = rgbOf(blurred.read(x, y)) - rgbOf(working.read(x, y));
        const Rgb d = select(light > 0.f, light, splat<Rgb>(0.f));
        if constexpr (Protect) {
            halo.write(x, y, withAlpha(makeRgb(shape(red(d)), shape(green(d)), shape(blue(d))), 1.f));
        } else {
            halo.write(x, y, withAlpha(d, 1.f));
        }
    }

private:
    TESSALINE_DEVICE float shape(float d) const {
        constexpr float kLog2E = 1.44269504f, kLn2 = 0.693147181f;
        // ln 0 = −inf gives exp(−inf) = 0: no light stays no light.
        const float lnD = kLn2 * fastLog2(d);
        return fastExp2(kLog2E * (protectPower * lnD - softplus(protectSharpness * lnD) / 60.f));
    }
};

/// The tinted halo added back (or shown alone with `ShowSelection`), encoded
/// to ACEScct and the highlight boost undone; alpha 1.
template <bool ShowSelection>
struct k_halationModule_PartTwo {
    gpu::Surface<float4> working;
    gpu::Surface<float4> blurredHalo;
    gpu::Surface<float4> halo;
    HalationParams params;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb a = rgbOf(halo.read(x, y)), c = rgbOf(blurredHalo.read(x, y));
        const Rgb h = select(a >= c, a, c);
        const Rgb tinted = params.tint * encodeCurve(h, ACESCCT_CURVES.encode);
        const Rgb light = decodeCurve(tinted, ACESCCT_CURVES.decode);
        const Rgb q = params.blend * select(light > 0.f, light, splat<Rgb>(0.f));
        const Rgb o = ShowSelection ? q : rgbOf(working.read(x, y)) + q;
        const Rgb encoded = encodeCurve(o, ACESCCT_CURVES.encode);
        working.write(x, y, withAlpha(unboostHighlights(encoded, params.boost), 1.f));
    }
};

} // namespace PAVO
