#pragma once
// The halation kernels: highlights boosted into linear light, the light a
// blur carries into darker surroundings isolated as the halo, and the halo
// tinted in log space, added back and the boost undone. The working image
// stays in ACEScct until the end: the frame is boosted and decoded where it is
// read, and the two steps are the writes of the two blurs, so that the blurs
// are the stage's only passes over the frame.

#include "common/GPU/Kernel/PixelMap.h"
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

/// Linear light of an ACEScct pixel of the frame: boosted above the pivot
/// and decoded.
TESSALINE_DEVICE Rgb halationLinear(const float4& code, const HighlightBoost& boost) {
    return decodeCurve(boostHighlights(rgbOf(code), boost), ACESCCT_CURVES.decode);
}

/// The frame halation blurs, at pixel (x, y) of the ACEScct working image:
/// boosted above the pivot and decoded to linear light. As a blur's read, the
/// frame with alpha 1.
struct HalationFrame {
    gpu::Surface<float4> working;
    HighlightBoost boost;

    TESSALINE_DEVICE float4 operator()(int x, int y) const {
        return withAlpha(halationLinear(working.read(x, y), boost), 1.f);
    }
    TESSALINE_HD int width() const { return working.width; }
    TESSALINE_HD int height() const { return working.height; }
};

/// softplus(t) = max(0, t) + ln(1 + e^−|t|), a smooth max(0, t).
TESSALINE_HD float softplus(float t) {
    constexpr float kLog2E = 1.44269504f, kLn2 = 0.693147181f;
    const float magnitude = t < 0.f ? -t : t;
    return (t > 0.f ? t : 0.f) + kLn2 * fastLog2(1.f + fastExp2(-magnitude * kLog2E));
}

/// The halo from the spread blur of the frame and the frame itself (ACEScct):
/// d = max(0, blurred − frame) per channel; with `Protect`, low levels are
/// crushed towards d^e: exp(e · ln d − softplus(s · ln d) / 60). Alpha 1.
template <bool Protect>
struct HaloOfSpread {
    HighlightBoost boost;
    float protectPower;
    float protectSharpness;

    TESSALINE_DEVICE float4 operator()(int, int, const float4& blurred, const float4& code) const {
        const Rgb light = rgbOf(blurred) - halationLinear(code, boost);
        const Rgb d = select(light > 0.f, light, splat<Rgb>(0.f));
        if constexpr (Protect)
            return withAlpha(makeRgb(shape(red(d)), shape(green(d)), shape(blue(d))), 1.f);
        else
            return withAlpha(d, 1.f);
    }

private:
    TESSALINE_DEVICE float shape(float d) const {
        constexpr float kLog2E = 1.44269504f, kLn2 = 0.693147181f;
        // ln 0 = −inf gives exp(−inf) = 0: no light stays no light.
        const float lnD = kLn2 * fastLog2(d);
        return fastExp2(kLog2E * (protectPower * lnD - softplus(protectSharpness * lnD) / 60.f));
    }
};

/// The spread blur's write: its halo (HaloOfSpread) of the working image into
/// the halo image.
template <bool Protect>
using k_halationModule_PartOne = gpu::MapWrite<HaloOfSpread<Protect>, gpu::Surface<float4>, gpu::Surface<float4>>;

/// The working image's new pixel (ACEScct) from the soft blur of the halo,
/// the halo and the working image's pixel: the tinted halo added to the frame
/// (or shown alone with `ShowSelection`), encoded and the highlight boost
/// undone; alpha 1.
template <bool ShowSelection>
struct HaloAdded {
    HalationParams params;

    TESSALINE_DEVICE float4 operator()(int, int, const float4& blurredHalo, const float4& halo,
                                       const float4& code) const {
        const Rgb a = rgbOf(halo), c = rgbOf(blurredHalo);
        const Rgb h = select(a >= c, a, c);
        const Rgb tinted = params.tint * encodeCurve(h, ACESCCT_CURVES.encode);
        const Rgb light = decodeCurve(tinted, ACESCCT_CURVES.decode);
        const Rgb q = params.blend * select(light > 0.f, light, splat<Rgb>(0.f));
        const Rgb o = ShowSelection ? q : halationLinear(code, params.boost) + q;
        const Rgb encoded = encodeCurve(o, ACESCCT_CURVES.encode);
        return withAlpha(unboostHighlights(encoded, params.boost), 1.f);
    }
};

/// The soft blur's write: HaloAdded of the halo and the working image into the
/// working image.
template <bool ShowSelection>
using k_halationModule_PartTwo =
    gpu::MapWrite<HaloAdded<ShowSelection>, gpu::Surface<float4>, gpu::Surface<float4>, gpu::Surface<float4>>;

} // namespace PAVO
