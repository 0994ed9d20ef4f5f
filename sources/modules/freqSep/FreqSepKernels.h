#pragma once
// The spatial equalizer kernels: the frame split into a base and a residual,
// each detail zone shaped by its gain (per channel, or on luma only) and
// added back, the effect confined to the midtones, and a zone shown alone.
// Each is the write of the blur before it: the working image stays as it was
// (the unprocessed frame) until the last zone's blur writes the result.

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

/// The first blur's write: base = blurred into the accumulator, residual =
/// working − blurred; alpha 1.
struct k_freqSepModule_Init {
    gpu::Surface<float4> working;
    gpu::Surface<float4> residual;
    gpu::Surface<float4> accumulator;

    TESSALINE_DEVICE void operator()(int x, int y, const float4& blurred) const {
        const Rgb p = rgbOf(working.read(x, y)), q = rgbOf(blurred);
        accumulator.write(x, y, withAlpha(q, 1.f));
        residual.write(x, y, withAlpha(p - q, 1.f));
    }
    TESSALINE_HD int width() const { return working.width; }
    TESSALINE_HD int height() const { return working.height; }
};

/// A zone (the band just blurred off the residual) shaped into the running sum
/// and taken out of the residual.
template <bool Powered>
struct ZoneStep {
    ZoneShape zone;

    TESSALINE_DEVICE void operator()(const Rgb& band, Rgb& residual, Rgb& sum) const {
        sum = sum + shapeZone<Powered>(band, zone);
        residual = residual - band;
    }
};

/// The write of a blur of the residual (zone 7 − step): the zone shaped into
/// the accumulator and taken out of the residual; alpha 1.
template <bool Powered>
struct k_freqSepModule_Step {
    ZoneStep<Powered> step;
    gpu::Surface<float4> residual;
    gpu::Surface<float4> accumulator;

    TESSALINE_DEVICE void operator()(int x, int y, const float4& band) const {
        Rgb rest = rgbOf(residual.read(x, y)), sum = rgbOf(accumulator.read(x, y));
        step(rgbOf(band), rest, sum);
        accumulator.write(x, y, withAlpha(sum, 1.f));
        residual.write(x, y, withAlpha(rest, 1.f));
    }
    TESSALINE_HD int width() const { return residual.width; }
    TESSALINE_HD int height() const { return residual.height; }
};

/// The effect of `processed` confined to the midtones of `unprocessed`: weight
/// exp(−narrowness (Y − 0.414)²) of its AP1 luma Y, unprocessed + weight
/// (processed − unprocessed).
TESSALINE_DEVICE Rgb confineToMidtones(const Rgb& unprocessed, const Rgb& processed, float narrowness) {
    const float d = lumaAp1(unprocessed) - 0.414f;
    const float bell = fastExp2(-1.44269504f * narrowness * d * d);
    const float weight = bell < 0.f ? 0.f : (bell > 1.f ? 1.f : bell);
    return unprocessed + weight * (processed - unprocessed);
}

/// The last blur's write: zone 2 as a step, then the finest zone (what is
/// left of the residual) shaped and the sum written to the working image;
/// with `Midtone` the effect is confined to the midtones of the unprocessed
/// frame (the working image as it still is). Alpha 1.
template <bool Powered, bool Midtone>
struct k_freqSepModule_Final {
    ZoneStep<Powered> step;
    ZoneShape finest;
    float narrowness;
    gpu::Surface<float4> working;
    gpu::Surface<float4> residual;
    gpu::Surface<float4> accumulator;

    TESSALINE_DEVICE void operator()(int x, int y, const float4& band) const {
        Rgb rest = rgbOf(residual.read(x, y)), sum = rgbOf(accumulator.read(x, y));
        step(rgbOf(band), rest, sum);
        const Rgb processed = sum + shapeZone<false>(rest, finest);
        if constexpr (Midtone)
            working.write(x, y, withAlpha(confineToMidtones(rgbOf(working.read(x, y)), processed, narrowness), 1.f));
        else
            working.write(x, y, withAlpha(processed, 1.f));
    }
    TESSALINE_HD int width() const { return working.width; }
    TESSALINE_HD int height() const { return working.height; }
};

/// A zone shown alone, ten times amplified, as the write of its blur: the band
/// itself, or with `Finest` what the band leaves of the residual (zone 1);
/// alpha 1.
template <bool Finest>
struct k_freqSepModule_ShowZone {
    gpu::Surface<float4> residual;
    gpu::Surface<float4> working;

    TESSALINE_DEVICE void operator()(int x, int y, const float4& band) const {
        const Rgb zone = Finest ? rgbOf(residual.read(x, y)) - rgbOf(band) : rgbOf(band);
        working.write(x, y, withAlpha(zone * 10.f, 1.f));
    }
    TESSALINE_HD int width() const { return working.width; }
    TESSALINE_HD int height() const { return working.height; }
};

} // namespace PAVO
