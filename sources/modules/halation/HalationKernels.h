#pragma once
// The halation kernels: highlights boosted into linear light, the light a
// blur carries into darker surroundings isolated as the halo, and the halo
// tinted in log space, added back and the boost undone. The working image
// stays in ACEScct until the end: the frame is boosted and decoded where it is
// read, and the two steps are the writes of the two blurs, so that the blurs
// are the stage's only passes over the frame.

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

/// The frame halation blurs, at pixel (x, y) of the ACEScct working image:
/// boosted above the pivot and decoded to linear light. As a blur's read, the
/// frame with alpha 1.
struct HalationFrame {
    gpu::Surface<float4> working;
    HighlightBoost boost;

    TESSALINE_DEVICE Rgb linear(int x, int y) const {
        return decodeCurve(boostHighlights(rgbOf(working.read(x, y)), boost), ACESCCT_CURVES.decode);
    }
    TESSALINE_DEVICE float4 operator()(int x, int y) const { return withAlpha(linear(x, y), 1.f); }
    TESSALINE_HD int width() const { return working.width; }
    TESSALINE_HD int height() const { return working.height; }
};

/// softplus(t) = max(0, t) + ln(1 + e^−|t|), a smooth max(0, t).
TESSALINE_HD float softplus(float t) {
    constexpr float kLog2E = 1.44269504f, kLn2 = 0.693147181f;
    const float magnitude = t < 0.f ? -t : t;
    return (t > 0.f ? t : 0.f) + kLn2 * fastLog2(1.f + fastExp2(-magnitude * kLog2E));
}

/// The spread blur's write, the halo: d = max(0, blurred − frame) per channel;
/// with `Protect`, low levels are crushed towards d^e: exp(e · ln d −
/// softplus(s · ln d) / 60). Alpha 1.
template <bool Protect>
struct k_halationModule_PartOne {
    HalationFrame frame;
    gpu::Surface<float4> halo;
    float protectPower;
    float protectSharpness;

    TESSALINE_DEVICE void operator()(int x, int y, const float4& blurred) const {
        const Rgb light = rgbOf(blurred) - frame.linear(x, y);
        const Rgb d = select(light > 0.f, light, splat<Rgb>(0.f));
        if constexpr (Protect) {
            halo.write(x, y, withAlpha(makeRgb(shape(red(d)), shape(green(d)), shape(blue(d))), 1.f));
        } else {
            halo.write(x, y, withAlpha(d, 1.f));
        }
    }
    TESSALINE_HD int width() const { return halo.width; }
    TESSALINE_HD int height() const { return halo.height; }

private:
    TESSALINE_DEVICE float shape(float d) const {
        constexpr float kLog2E = 1.44269504f, kLn2 = 0.693147181f;
        // ln 0 = −inf gives exp(−inf) = 0: no light stays no light.
        const float lnD = kLn2 * fastLog2(d);
        return fastExp2(kLog2E * (protectPower * lnD - softplus(protectSharpness * lnD) / 60.f));
    }
};

/// The soft blur's write: the tinted halo added to the frame (or shown alone
/// with `ShowSelection`), encoded to ACEScct into the working image and the
/// highlight boost undone; alpha 1.
template <bool ShowSelection>
struct k_halationModule_PartTwo {
    HalationFrame frame;
    gpu::Surface<float4> halo;
    HalationParams params;

    TESSALINE_DEVICE void operator()(int x, int y, const float4& blurredHalo) const {
        const Rgb a = rgbOf(halo.read(x, y)), c = rgbOf(blurredHalo);
        const Rgb h = select(a >= c, a, c);
        const Rgb tinted = params.tint * encodeCurve(h, ACESCCT_CURVES.encode);
        const Rgb light = decodeCurve(tinted, ACESCCT_CURVES.decode);
        const Rgb q = params.blend * select(light > 0.f, light, splat<Rgb>(0.f));
        const Rgb o = ShowSelection ? q : frame.linear(x, y) + q;
        const Rgb encoded = encodeCurve(o, ACESCCT_CURVES.encode);
        frame.working.write(x, y, withAlpha(unboostHighlights(encoded, params.boost), 1.f));
    }
    TESSALINE_HD int width() const { return halo.width; }
    TESSALINE_HD int height() const { return halo.height; }
};

} // namespace PAVO
