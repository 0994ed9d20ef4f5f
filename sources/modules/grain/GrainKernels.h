#pragma once
// The grain kernels: six fields of Gaussian noise made from a hash of the grain
// cell's index salted by the frame's random set, grouped into a fine and a
// coarse plane, and the composition of both planes, resampled to the picture,
// with the linear working image: the grain weighted by exposure, saturation
// and edges, coloured by a tetrahedral colour map and a CIELAB saturation, and
// added as an offset in ACEScct.

#include "kernels/ColorSpaces.h"
#include "kernels/SaturationModel.h"

#include <stdint.h>

namespace PAVO {

// ---------------------------------------------------------------------------
// Small helpers, branch-free.

/// x limited to [0, 1]; NaN gives 0.
TESSALINE_HD float clampUnit(float x) { return select(x > 0.f, select(x < 1.f, x, 1.f), 0.f); }
/// The smooth step t² (3 − 2t) of t in [0, 1].
TESSALINE_HD float smoothUnit(float t) { return t * t * (3.f - 2.f * t); }
TESSALINE_HD float larger(float a, float b) { return select(a > b, a, b); }

// ---------------------------------------------------------------------------
// Noise.

/// The PCG hash of v, all arithmetic modulo 2^32.
TESSALINE_HD uint32_t pcgHash(uint32_t v) {
    const uint32_t state = v * 747796405u + 2891336453u;
    const uint32_t word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}

/// float(v) / 2^32: uniform in [0, 1] (float(v) rounds to nearest, so values
/// within 128 of 2^32 give 1).
TESSALINE_HD float unitOf(uint32_t v) { return static_cast<float>(v) * 2.3283064365386963e-10f; }

/// cos(2πu) for |u| < 2^22: with r = u less its nearest integer, cos(2πr) =
/// sin(z) with z = 2π(1/4 − |r|) in [−π/2, π/2], by the sine's Taylor series to
/// z^11 (error below 6e-8).
TESSALINE_HD float cosTwoPi(float u) {
    // Adding 1.5 · 2^23 rounds to an integer.
    const float r = u - ((u + 12582912.f) - 12582912.f);
    const float z = 6.28318531f * (0.25f - fabsf(r));
    const float z2 = z * z;
    const float series =
        1.f + z2 * (-1.66666667e-1f +
                    z2 * (8.33333333e-3f + z2 * (-1.98412698e-4f + z2 * (2.75573192e-6f + z2 * -2.50521084e-8f))));
    return z * series;
}

/// A standard normal value by Box–Muller from uniforms u1 in (0, 1] and u2:
/// cos(2π u2) √(−2 ln u1).
TESSALINE_HD float boxMuller(float u1, float u2) {
    constexpr float kTwoLn2 = 1.38629436f; // −2 ln u = −2 ln 2 · log2 u
    return cosTwoPi(u2) * sqrtf(-kTwoLn2 * fastLog2(u1));
}

/// The frame's random set as the kernels use it: the bit pattern of each value.
struct GrainSalts {
    uint32_t current[12];
    uint32_t previous[12];
};

/// One noise value of a cell whose index hashes to (h1, h2), under the salts
/// (a, b) of its pair: Box–Muller of u1 = unit(hash(h1 ^ a)) held within
/// [0.0001, 0.9999] (so |value| ≤ 4.29) and u2 = unit(hash(h2 ^ b)).
TESSALINE_HD float cellNoise(uint32_t h1, uint32_t h2, uint32_t a, uint32_t b) {
    const float u1 = unitOf(pcgHash(h1 ^ a));
    const float held = select(u1 > 0.0001f, select(u1 < 0.9999f, u1, 0.9999f), 0.0001f);
    return boxMuller(held, unitOf(pcgHash(h2 ^ b)));
}

/// The frame's noise: six standard normal values g0 … g5 per grain cell,
/// hashed from the cell's index and salted by the frame's random set.
struct GrainNoise {
    GrainSalts salts;
    float temporalBlend;   ///< b; 0 takes the current salts alone
    float temporalScaling; ///< 1 / √((1 − b)² + b²)
};

/// Value k of cell `cell`. With `TemporalBlend`, it is blended with the same
/// cell's value under the previous salts by b and scaled back to unit variance.
template <bool TemporalBlend>
TESSALINE_DEVICE float grainNoise(const GrainNoise& n, uint32_t cell, int k) {
    const uint32_t key = cell + 15731u * static_cast<uint32_t>(k);
    const uint32_t h1 = pcgHash(key), h2 = pcgHash(key + 7919u);
    const float g = cellNoise(h1, h2, n.salts.current[2 * k], n.salts.current[2 * k + 1]);
    if constexpr (!TemporalBlend) return g;
    const float previous = cellNoise(h1, h2, n.salts.previous[2 * k], n.salts.previous[2 * k + 1]);
    return (g + n.temporalBlend * (previous - g)) * n.temporalScaling;
}

/// As the blur read of noise layer `Layer` (0, 1, 2): its two fields, values
/// Layer and Layer + 3 of cell (x, y) of the grid, whose index is y × width +
/// x. The layers are never stored: each blur makes its noise as it reads it.
template <bool TemporalBlend, int Layer>
struct k_grainModule_Init {
    GrainNoise noise;
    int gridWidth, gridHeight;

    TESSALINE_DEVICE float2 operator()(int x, int y) const {
        const uint32_t cell = static_cast<uint32_t>(y) * static_cast<uint32_t>(gridWidth) + static_cast<uint32_t>(x);
        return make_float2(grainNoise<TemporalBlend>(noise, cell, Layer),
                           grainNoise<TemporalBlend>(noise, cell, Layer + 3));
    }
    TESSALINE_HD int width() const { return gridWidth; }
    TESSALINE_HD int height() const { return gridHeight; }
};

/// The blur write of noise layer `Layer`: its first field into colour channel
/// `Layer` of the fine plane, its second into that of the coarse plane, alpha
/// 1. Layer 0 starts both planes, layers 1 and 2 fill in their channels.
template <int Layer>
struct k_grainModule_ShuffleLayers {
    gpu::Surface<float4> fine, coarse;

    TESSALINE_DEVICE void operator()(int x, int y, const float2& fields) const {
        float4 f = make_float4(0.f, 0.f, 0.f, 1.f), c = f;
        if constexpr (Layer > 0) {
            f = fine.read(x, y);
            c = coarse.read(x, y);
        }
        fine.write(x, y, withChannel(f, fields.x));
        coarse.write(x, y, withChannel(c, fields.y));
    }
    TESSALINE_HD int width() const { return fine.width; }
    TESSALINE_HD int height() const { return fine.height; }

private:
    TESSALINE_DEVICE static float4 withChannel(float4 p, float value) {
        if constexpr (Layer == 0)
            p.x = value;
        else if constexpr (Layer == 1)
            p.y = value;
        else
            p.z = value;
        return p;
    }
};

/// The ACEScct working image decoded to linear in place (alpha kept), and its
/// AP1 luminance, whose edges weight the grain, into a one-channel image.
struct k_grainModule_Linearization {
    gpu::Surface<float4> working;
    gpu::Surface<float> luminance;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const float4 linear = acescctToLinear(working.read(x, y));
        working.write(x, y, linear);
        luminance.write(x, y, lumaAp1(linear));
    }
};

// ---------------------------------------------------------------------------
// CIELAB relative to the ACES white.

/// The ACES white in XYZ.
TESSALINE_CONSTANT Rgb kACESD60_XYZ{0.952646f, 1.0f, 1.008825f};

struct Lab {
    float l, a, b;
};

/// f of the forward conversion: t^(1/3) above ε = 0.008856, (κ t + 16) / 116
/// below (κ = 903.3).
TESSALINE_HD float labCurve(float t) {
    const float cubeRoot = fastExp2(fastLog2(t) * (1.f / 3.f));
    return select(t > 0.008856f, cubeRoot, (903.3f * t + 16.f) / 116.f);
}

/// The inverse of labCurve for X and Z: f³ when that is above ε, (116 f − 16) / κ below.
TESSALINE_HD float inverseLabCurve(float f) {
    const float cube = f * f * f;
    return select(cube > 0.008856f, cube, (116.f * f - 16.f) / 903.3f);
}

TESSALINE_HD Lab xyzToLab(const Rgb& xyz) {
    const Rgb t = xyz / kACESD60_XYZ;
    const float fx = labCurve(red(t)), fy = labCurve(green(t)), fz = labCurve(blue(t));
    return {116.f * fy - 16.f, 500.f * (fx - fy), 200.f * (fy - fz)};
}

TESSALINE_HD Rgb labToXyz(const Lab& lab) {
    const float fy = (lab.l + 16.f) / 116.f;
    const float y = select(lab.l > 7.9996f, fy * fy * fy, lab.l / 903.3f);
    return makeRgb(inverseLabCurve(fy + lab.a / 500.f), y, inverseLabCurve(fy - lab.b / 200.f)) * kACESD60_XYZ;
}

// ---------------------------------------------------------------------------
// The composition's parts.

/// Grain weight by exposure: luma0 … luma5 at −4, −2, 0, +2, +4, +6 EV around
/// 0.18, linear in EV between them and constant beyond.
struct ExposureWeights {
    float base;     ///< luma0
    float steps[5]; ///< luma(j + 1) − luma(j)
};

/// The weight at AP1 luminance Y: base + Σ_j ramp_j × steps[j], where ramp_j
/// rises from 0 to 1 over the stops j and j + 1 (2 EV).
TESSALINE_HD float exposureWeight(const ExposureWeights& w, float luminance) {
    constexpr float kLog2Of018 = -2.47393119f;
    const float ev = fastLog2(larger(luminance, 1e-6f)) - kLog2Of018;
    float weight = w.base;
    for (int j = 0; j < 5; ++j) weight += clampUnit((ev + 4.f - 2.f * static_cast<float>(j)) * 0.5f) * w.steps[j];
    return weight;
}

/// How grain fades out of saturated colours.
struct SaturationFade {
    float low;         ///< a0 = clamp(1 − 1.4 satBlend, 0, 1)
    float inverseSpan; ///< 1 / (1.1 − satBlend − a0), at most 10
};

/// The saturation factor 1 − s1 s2 of linear colour c: s1 rises with the
/// shaped angle of c from the grey axis (in ACEScct), s2 with its Rec. 709
/// luminance in ACEScct, so saturated colours that are not dark lose grain.
TESSALINE_HD float saturationFactor(const SaturationFade& fade, const Rgb& linear) {
    const Rgb e = encodeCurve(linear, ACESCCT_CURVES.encode);
    const GreyAxisColour axis = toGreyAxis(e);
    const float chroma = sqrtf(axis.a1 * axis.a1 + axis.a2 * axis.a2);
    const float theta = select(bool((chroma == 0.f) & (axis.l == 0.f)), 0.f, atan2f(chroma, axis.l));
    const float v = saturationCurve(1.046f * larger(theta, 0.f));
    const float s1 = smoothUnit(clampUnit((v - fade.low) * fade.inverseSpan));
    const float t2 = clampUnit((0.2126f * red(e) + 0.7152f * green(e) + 0.0722f * blue(e)) / 0.3f);
    const float s2 = clampUnit(smoothUnit(t2) - 0.3f);
    return 1.f - s1 * s2;
}

/// The edge factor of blurred edge magnitude z: max(0, 1 − blend × min(1,
/// sign(z) |z|^(1/0.7))).
TESSALINE_HD float edgeFactor(float edgeBlend, float z) {
    // |z| = 0 gives log2 = −∞ and 2^−∞ = 0.
    const float magnitude = fastExp2(fastLog2(fabsf(z)) * (1.f / 0.7f));
    const float e = select(z < 0.f, -magnitude, magnitude);
    return larger(0.f, 1.f - edgeBlend * select(e < 1.f, e, 1.f));
}

/// Each channel plus d times the other two.
TESSALINE_HD Rgb decorrelate(const Rgb& n, float d) {
    return makeRgb(red(n) + d * (green(n) + blue(n)), green(n) + d * (red(n) + blue(n)),
                   blue(n) + d * (red(n) + green(n)));
}

/// The tetrahedral colour map: the RGB cube with black and white fixed and its
/// outer corners moved to R′, Y′, G′, C′, B′, M′, held as the coefficient
/// vectors of its six tetrahedra (1 is white).
struct TetraMap {
    Rgb red, yellowLessRed, whiteLessYellow, whiteLessMagenta, magentaLessRed, magentaLessBlue, blue, whiteLessCyan,
        cyanLessBlue, green, cyanLessGreen, yellowLessGreen;
};

/// The map of v = (r, g, b), linear within each tetrahedron (for signed values too):
///   r > g > b:              r R′ + g (Y′ − R′) + b (1 − Y′)
///   r > g, g ≤ b, r > b:    r R′ + g (1 − M′) + b (M′ − R′)
///   r > g, g ≤ b, r ≤ b:    r (M′ − B′) + g (1 − M′) + b B′
///   r ≤ g, b > g:           r (1 − C′) + g (C′ − B′) + b B′
///   r ≤ g, b ≤ g, b > r:    r (1 − C′) + g G′ + b (C′ − G′)
///   r ≤ g, b ≤ g, b ≤ r:    r (Y′ − G′) + g G′ + b (1 − Y′)
/// The map is taken by value: all its vectors are loaded before the choices,
/// which then vectorise as selects rather than as choices of what to load.
TESSALINE_HD Rgb tetrahedral(const TetraMap m, const Rgb& v) {
    const float r = red(v), g = green(v), b = blue(v);
    const bool rg = r > g, gb = g > b, rb = r > b, bg = b > g, br = b > r;
    // Given r > g, g > b implies r > b; given r ≤ g, b > g implies b > r.
    const Rgb forR = select(rg, select(rb, m.red, m.magentaLessBlue), select(br, m.whiteLessCyan, m.yellowLessGreen));
    const Rgb forG = select(rg, select(gb, m.yellowLessRed, m.whiteLessMagenta), select(bg, m.cyanLessBlue, m.green));
    const Rgb forB = select(rg, select(gb, m.whiteLessYellow, select(rb, m.magentaLessRed, m.blue)),
                            select(bg, m.blue, select(br, m.cyanLessGreen, m.whiteLessYellow)));
    return r * forR + g * forG + b * forB;
}

/// Grain q (taken as ACEScct values) with its CIELAB chroma scaled by
/// `saturation`, back in ACEScct: decode, AP1 → XYZ, CIELAB, a* and b* scaled,
/// XYZ, XYZ → AP1, encode.
TESSALINE_HD Rgb saturatedGrain(const Rgb& q, float saturation) {
    Lab lab = xyzToLab(applyMatrix(AP1_2_XYZ_MAT, decodeCurve(q, ACESCCT_CURVES.decode)));
    lab.a *= saturation;
    lab.b *= saturation;
    return encodeCurve(applyMatrix(XYZ_2_AP1_MAT, labToXyz(lab)), ACESCCT_CURVES.encode);
}

/// What the composition lays the grain on: the picture, or a test patch.
enum class GrainView { Picture, SolidGrey, Gradient, SolidColour, EdgeGradient };

/// The test patches, in linear AP1.
struct GrainPatches {
    Rgb grey;             ///< decode(visuSolid) in every channel
    int gradientStart;    ///< a = trunc(4 width / 9)
    int gradientEnd;      ///< b = trunc(5 width / 9)
    float lightness;      ///< L* of decode(0.414)
    float hueCos, hueSin; ///< of 2π visuSolid
    float width, height;
};

/// Frame-wide values of the composition, decided on the host.
struct GrainComposition {
    ExposureWeights exposure;
    SaturationFade saturationFade;
    float edgeBlend; ///< 0 where the edges do not weight the grain (test patches)
    float decorrelation;
    float blend;
    float inverseTwoPivot; ///< 1 / (2 × separation pivot), +∞ at pivot 0
    float curatedBlend;
    float globalSat;
    TetraMap map;
    GrainPatches patches;
};

/// The grain laid on the linear working image, which returns to ACEScct:
/// working = encode(p) + Δ with alpha 1, p the picture or the patch of `View`.
/// `SaturationWeighted`: the saturation factor applies (saturation blend above
/// 0); `ScaledChroma`: the grain's CIELAB chroma is scaled (grain saturation
/// not 1; at 1 the round trip through CIELAB is the identity and is skipped).
/// `GrainView::EdgeGradient` writes 0.484 × the edge factor and keeps alpha.
template <GrainView View, bool SaturationWeighted, bool ScaledChroma>
struct k_grainModule_Exec {
    gpu::Surface<float4> working;
    gpu::Surface<float> edges;
    gpu::Surface<float4> fine;
    gpu::Surface<float4> coarse;
    GrainComposition params;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        const float4 pixel = working.read(x, y);
        const float fe = edgeFactor(params.edgeBlend, edges.read(x, y));
        if constexpr (View == GrainView::EdgeGradient) {
            const float shade = 0.484f * fe;
            working.write(x, y, make_float4(shade, shade, shade, pixel.w));
        } else {
            const Rgb c = rgbOf(pixel);
            const Rgb p = base(c, x, y);
            const float luminance = lumaAp1(p);
            const float fs = SaturationWeighted ? saturationFactor(params.saturationFade, c) : 1.f;
            const float amplitude = params.blend * exposureWeight(params.exposure, luminance) * fs * fe;
            const Rgb g0 = amplitude * decorrelate(rgbOf(fine.read(x, y)), params.decorrelation);
            const Rgb g1 = amplitude * decorrelate(rgbOf(coarse.read(x, y)), params.decorrelation);
            // Dark pixels take the coarse grain, bright ones the fine; at pivot 0 a
            // black pixel gives NaN here, which clampUnit takes as 0 (coarse).
            const float u = clampUnit((luminance * params.inverseTwoPivot - 0.1f) / 0.7f);
            const Rgb grain = g1 + smoothUnit(u) * (g0 - g1);
            const Rgb q = grain + params.curatedBlend * (tetrahedral(params.map, grain) - grain);
            const Rgb offset = ScaledChroma ? saturatedGrain(q, params.globalSat) : q;
            working.write(x, y, withAlpha(encodeCurve(p, ACESCCT_CURVES.encode) + offset, 1.f));
        }
    }

private:
    /// The colour the grain is laid on: the pixel itself, or the patch at (x, y).
    TESSALINE_DEVICE Rgb base(const Rgb& c, [[maybe_unused]] int x, [[maybe_unused]] int y) const {
        const GrainPatches& patch = params.patches;
        if constexpr (View == GrainView::SolidGrey) {
            return patch.grey;
        } else if constexpr (View == GrainView::Gradient) {
            const float fx = static_cast<float>(x);
            const float below = 0.414f * fx / static_cast<float>(patch.gradientStart);
            const float above = 0.414f * fx / static_cast<float>(patch.gradientEnd);
            const float v = select(x < patch.gradientStart, below, select(x > patch.gradientEnd, above, 0.414f));
            return splat<Rgb>(acescctToLinear(v));
        } else if constexpr (View == GrainView::SolidColour) {
            const float dx = static_cast<float>(x) / patch.width - 0.5f;
            const float dy = static_cast<float>(y) / patch.height - 0.5f;
            const float chroma = 22.f - 22.f * smoothUnit(clampUnit((sqrtf(dx * dx + dy * dy) - 0.2f) / 0.3f));
            return applyMatrix(XYZ_2_AP1_MAT,
                               labToXyz({patch.lightness, chroma * patch.hueCos, chroma * patch.hueSin}));
        } else {
            return c;
        }
    }
};

} // namespace PAVO
