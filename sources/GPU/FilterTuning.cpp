/*
 * Turns module settings and the resolution factor into the Gaussian sigmas and Lanczos scales of
 * the GPU filters, plus the grain buffer size. It also reports whether two settings records call
 * for different filter radii. Every sigma is a product of settings fields. All but the grain layer
 * blurs are scaled by the factor.
 */
#include "GPU/FilterTuning.h"

#include <cmath>

namespace PAVO {

std::array<float, 7> diffusionSigmas(const DiffusionSettings& d, float factor) {
    std::array<float, 7> sigmas{};
    // Sigmas grow geometrically with the level. With radius 2, growth 1.5 and factor 1 they run 2,
    // 3, 4.5, … up to 2 × 1.5^6 ≈ 22.8.
    for (int i = 0; i < 7; ++i) sigmas[i] = d.radius * std::pow(d.radiusGrowth, static_cast<float>(i)) * factor;
    return sigmas;
}

std::array<float, 6> freqSepSigmas(const freqSepModuleSettings& f, float factor) {
    const float t = f.threshold * factor;
    // The blurs are ordered from blur1_32 down to blur1_1, and each shares the scaled threshold t.
    return {t * f.blur1_32, t * f.blur1_16, t * f.blur1_8, t * f.blur1_4, t * f.blur1_2, t * f.blur1_1};
}

float halationSigma(const HalationSettings& h, float factor) { return h.spatialStrength * factor; }

float halationSoftSigma(float factor) { return 0.76f * factor; }

std::array<float, 3> grainBlurSigmas(const GrainSettings& g) {
    return {g.layerBlur0 * g.spatialGlobalOffset, g.layerBlur1 * g.spatialGlobalOffset,
            g.layerBlur2 * g.spatialGlobalOffset};
}

float maskSigma(const GrainSettings& g, float factor) { return g.edgeBlur * factor; }

std::array<ResampleScale, 2> grainResampleScales(const GrainSettings& g, float factor) {
    const float s = g.size * factor;
    // The coarse scale is the fine one times separationStrength. anamorphicCoeff stretches only
    // the x scale.
    return {ResampleScale{s * g.anamorphicCoeff, s},
            ResampleScale{g.separationStrength * s * g.anamorphicCoeff, g.separationStrength * s}};
}

// Only a scale s strictly between 0 and 1 enlarges the buffers, by 1/s truncated. With s 0.5, a
// 1920 × 1080 frame gives 3840 × 2160; zero, negative or ≥ 1 keeps the frame size.
GrainSize grainSize(const GrainSettings& g, float factor, int width, int height) {
    const float s = g.size * factor;
    if (s < 1.0f && s > 0.0f)
        return {static_cast<int>(static_cast<float>(width) / s), static_cast<int>(static_cast<float>(height) / s)};
    return {width, height};
}

// A difference in any of the three fields marks the diffusion filters stale, haloVsFlare included,
// though diffusionSigmas does not read it.
bool diffusionRadiiChanged(const DiffusionSettings& a, const DiffusionSettings& b) {
    return a.radius != b.radius || a.radiusGrowth != b.radiusGrowth || a.haloVsFlare != b.haloVsFlare;
}

bool freqSepRadiiChanged(const freqSepModuleSettings& a, const freqSepModuleSettings& b) {
    return a.threshold != b.threshold || a.blur1_1 != b.blur1_1 || a.blur1_2 != b.blur1_2 || a.blur1_4 != b.blur1_4 ||
           a.blur1_8 != b.blur1_8 || a.blur1_16 != b.blur1_16 || a.blur1_32 != b.blur1_32;
}

// showSelection is compared along with the spread, so toggling it also retunes halation.
bool halationRadiiChanged(const HalationSettings& a, const HalationSettings& b) {
    return a.spatialStrength != b.spatialStrength || a.showSelection != b.showSelection;
}

// A difference in any of these five fields retunes every grain blur, the mask blur and both
// resamplers together.
bool grainRadiiChanged(const GrainSettings& a, const GrainSettings& b) {
    return a.spatialGlobalOffset != b.spatialGlobalOffset || a.edgeBlur != b.edgeBlur || a.size != b.size ||
           a.anamorphicCoeff != b.anamorphicCoeff || a.separationStrength != b.separationStrength;
}

} // namespace PAVO
