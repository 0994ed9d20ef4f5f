#pragma once
// The blur radii and resampling scales each module's filters are tuned for,
// and the grain buffer size, derived from the settings record in one place.

#include "modules/TessalineModulesSettings.h"

#include <array>

namespace PAVO {

struct GrainSize {
    int width, height;
    bool operator==(const GrainSize&) const = default;
};
struct ResampleScale {
    float x, y;
};

/// Diffusion level i: radius × radiusGrowth^i × factor.
std::array<float, 7> diffusionSigmas(const DiffusionSettings& d, float factor);
/// Spatial equalizer blur i: threshold × factor × blur1_32, blur1_16 … blur1_1.
std::array<float, 6> freqSepSigmas(const freqSepModuleSettings& f, float factor);
/// Halation: the spread and the fixed soft blur, both scaled by the factor.
float halationSigma(const HalationSettings& h, float factor);
float halationSoftSigma(float factor);
/// Grain layer k: layerBlur_k × spatialGlobalOffset (no resolution factor).
std::array<float, 3> grainBlurSigmas(const GrainSettings& g);
/// The edge mask blur: edgeBlur × factor.
float maskSigma(const GrainSettings& g, float factor);
/// Fine and coarse grain resampling scales.
std::array<ResampleScale, 2> grainResampleScales(const GrainSettings& g, float factor);
/// The grain buffers: the picture size, larger when the grain scale is below 1.
GrainSize grainSize(const GrainSettings& g, float factor, int width, int height);

/// What a module's filters were last tuned for: its settings and the
/// resolution factor. Kept per module, so that a module that was off while its
/// inputs or the factor changed is retuned when it next runs.
template <class Block>
struct Tuned {
    Block settings{};
    float factor = 0;
    bool valid = false;

    /// Whether filters tuned so need new radii for `now` at `currentFactor`.
    bool stale(const Block& now, float currentFactor, bool (*radiiChanged)(const Block&, const Block&)) const {
        return !valid || factor != currentFactor || radiiChanged(settings, now);
    }
};

/// Whether the filters of a module need new radii for `now` after being tuned
/// for `tuned`.
bool diffusionRadiiChanged(const DiffusionSettings& tuned, const DiffusionSettings& now);
bool freqSepRadiiChanged(const freqSepModuleSettings& tuned, const freqSepModuleSettings& now);
bool halationRadiiChanged(const HalationSettings& tuned, const HalationSettings& now);
bool grainRadiiChanged(const GrainSettings& tuned, const GrainSettings& now);

} // namespace PAVO
