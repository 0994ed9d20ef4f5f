#pragma once
// The spatial equalizer kernels: the frame split into a base and a residual,
// each detail zone shaped by its gain (per channel, or on luma only) and
// added back, the effect confined to the midtones, and a zone shown alone.

#include "kernels/ColorSpaces.h"

namespace PAVO {

/// How one zone is shaped: multiplier m = gain / 2 + 1, power e, and the
/// blend from the channel path to the luma path.
struct ZoneShape {
    float multiplier;
    float power;
    float lumaBlend;
};

/// sign(v) · |v|^e (0 stays 0); the identity without `Powered`.
template <bool Powered>
TESSALINE_HD float signedPower(float v, float e) {
    if constexpr (!Powered) {
        return v;
    } else {
        const float magnitude = fastExp2(e * fastLog2(v < 0.f ? -v : v));
        return v < 0.f ? -magnitude : magnitude;
    }
}

/// A zone value a shaped: the channel path c = sign(m a) |m a|^e, the luma path
/// with gain and power on luma alone and the colour difference kept, blended
/// c + lumaBlend (l − c). The luma path's rebuild uses its constants as they
/// stand (1.333, 0.666, 1.154), so it is not exactly the inverse of its split.
template <bool Powered>
TESSALINE_HD Rgb shapeZone(const Rgb& a, const ZoneShape& z) {
    const Rgb v = a * z.multiplier;
    const Rgb channels = makeRgb(signedPower<Powered>(red(v), z.power), signedPower<Powered>(green(v), z.power),
                                 signedPower<Powered>(blue(v), z.power));
    const float luma = (red(a) + green(a) + blue(a)) / 3.f;
    const float c1 = red(a) / 2.f - green(a) / 4.f - blue(a) / 4.f;
    const float c2 = (green(a) - blue(a)) * 1.7320508f / 4.f;
    const float shapedLuma = signedPower<Powered>(z.multiplier * luma, z.power);
    const Rgb lumaPath = makeRgb(shapedLuma + 1.333f * c1, shapedLuma - 0.666f * c1 + 1.154f * c2,
                                 shapedLuma - 0.666f * c1 - 1.154f * c2);
    return channels + z.lumaBlend * (lumaPath - channels);
}

/// base = blurred, residual = working − blurred, unprocessed = working; alpha 1.
struct k_freqSepModule_Init {
    gpu::Surface<float4> working;
    gpu::Surface<float4> blurred;
    gpu::Surface<float4> base;
    gpu::Surface<float4> residual;
    gpu::Surface<float4> unprocessed;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb p = rgbOf(working.read(x, y)), q = rgbOf(blurred.read(x, y));
        base.write(x, y, withAlpha(q, 1.f));
        residual.write(x, y, withAlpha(p - q, 1.f));
        unprocessed.write(x, y, withAlpha(p, 1.f));
    }
};

/// One zone (the band just blurred off the residual): shaped into the
/// accumulator and taken out of the residual; alpha 1.
template <bool Powered>
struct k_freqSepModule_Step {
    ZoneShape zone;
    gpu::Surface<float4> band;
    gpu::Surface<float4> residual;
    gpu::Surface<float4> accumulator;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb a = rgbOf(band.read(x, y));
        accumulator.write(x, y, withAlpha(rgbOf(accumulator.read(x, y)) + shapeZone<Powered>(a, zone), 1.f));
        residual.write(x, y, withAlpha(rgbOf(residual.read(x, y)) - a, 1.f));
    }
};

/// The finest zone (what is left of the residual) shaped and the sum written
/// to the working image; alpha 1.
struct k_freqSepModule_Final {
    ZoneShape zone;
    gpu::Surface<float4> residual;
    gpu::Surface<float4> accumulator;
    gpu::Surface<float4> working;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb sum = rgbOf(accumulator.read(x, y)) + shapeZone<false>(rgbOf(residual.read(x, y)), zone);
        working.write(x, y, withAlpha(sum, 1.f));
    }
};

/// The effect confined to the midtones: weight exp(−narrowness (Y − 0.414)²) of
/// the unprocessed AP1 luma Y, working = a + weight (b − a); alpha 1.
struct k_freqSepModule_Midtone {
    float narrowness;
    gpu::Surface<float4> unprocessed;
    gpu::Surface<float4> working;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const Rgb a = rgbOf(unprocessed.read(x, y)), b = rgbOf(working.read(x, y));
        const float d = lumaAp1(a) - 0.414f;
        const float bell = fastExp2(-1.44269504f * narrowness * d * d);
        const float weight = bell < 0.f ? 0.f : (bell > 1.f ? 1.f : bell);
        working.write(x, y, withAlpha(a + weight * (b - a), 1.f));
    }
};

/// A zone shown alone, ten times amplified; alpha 1.
struct k_freqSepModule_ShowZone {
    gpu::Surface<float4> source;
    gpu::Surface<float4> working;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        working.write(x, y, withAlpha(rgbOf(source.read(x, y)) * 10.f, 1.f));
    }
};

} // namespace PAVO
