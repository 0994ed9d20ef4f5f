#pragma once
// What the grain stage works out on the host before it launches anything: the
// grain grid and the filters' radii, the frame's random set, and the frame-wide
// values of the composition with its colour map. Plain C++, whichever back end
// runs the kernels.

#include "modules/grain/GrainKernels.h"
#include "modules/grain/GrainSettings.h"

#include <array>
#include <cstdint>
#include <random>

namespace PAVO {

/// The largest grain grid a device holds, per side.
struct GrainGridLimit {
    int width, height;
};
/// The limit of `device`: its largest 2-D texture and surface, and the launch
/// grid a blur of the grid needs (one block row per image row or column). A
/// device that cannot tell is held to 16384, the largest frame.
GrainGridLimit grainGridLimit(int device);

/// The grain grid: its size in cells and the picture pixels per cell.
struct GrainGrid {
    int width, height;
    float scale;
    bool operator==(const GrainGrid&) const = default;
};

/// The grid of a width × height frame. With s = size × factor below 1,
/// trunc(width / s) × trunc(height / s) cells (single-precision division) of
/// scale s; otherwise the frame's size at scale s. Where that grid would
/// exceed `limit`, the scale is raised until it fits, so that the grain still
/// covers the picture, only coarser.
GrainGrid grainGrid(const GrainSettings& g, float factor, int width, int height, GrainGridLimit limit);
/// Noise layer k: layerBlur_k × spatialGlobalOffset (no resolution factor).
std::array<float, 3> grainLayerSigmas(const GrainSettings& g);
/// The edge mask blur: edgeBlur × factor.
float grainMaskSigma(const GrainSettings& g, float factor);
/// Fine and coarse plane resampling scales (x, y) for grain `scale` (picture
/// pixels per cell): (s × anamorphicCoeff, s), the coarse one times
/// separationStrength.
std::array<float2, 2> grainResampleScales(const GrainSettings& g, float scale);

/// What the stage's filters are tuned for: the layer and mask blurs' radii and
/// the resampling scales of a grid of grain scale `gridScale`.
struct GrainTuning {
    std::array<float, 3> layerSigmas;
    float maskSigma;
    std::array<float2, 2> resampleScales;

    bool operator==(const GrainTuning& other) const;
};
GrainTuning grainTuning(const GrainSettings& g, float factor, float gridScale);

/// The engine seeds of a frame's random set: key = base / timeStep + seed for
/// the current set, base − 1 in place of base for the previous one, with base
/// = trunc(frameTime) + timeOffset, integer division rounding toward zero, each
/// taken as an unsigned 32-bit value.
struct GrainKeys {
    uint32_t current, previous;
};
GrainKeys grainKeys(const GrainSettings& g);

/// One value of a random set: the engine's next 32-bit output x as float(x) ×
/// 2^−32 (rounded to nearest), drawn again while that is not below 1.
template <class Engine>
float drawUnit(Engine& engine) {
    for (;;) {
        const float u = static_cast<float>(static_cast<uint32_t>(engine())) * 0x1p-32f;
        if (u < 1.f) return u;
    }
}

/// The frame's random set: `engine` seeded with the current key and 12 values
/// drawn; with a temporal blend above 0, seeded again with the previous key
/// and 12 more, otherwise `previous` is zero.
GrainRandoms drawGrainRandoms(const GrainSettings& g, std::mt19937& engine);
/// The frame's noise from its random set: the bit patterns of its values as
/// salts, blended with the previous set's noise by `temporalBlend` when that is
/// above 0.
GrainNoise grainNoise(const GrainRandoms& randoms, float temporalBlend);

/// The RGB colour of hue h (turns, not wrapped), saturation S and perceived
/// brightness P in the HSP colour model (weights 0.299, 0.587, 0.114).
Rgb hspToRgb(double hue, double saturation, double brightness);
/// The colour map's corners R′, G′, B′, C′, M′, Y′ for the grain settings.
std::array<Rgb, 6> grainCorners(const GrainSettings& g);
/// The colour map with those corners.
TetraMap tetraMap(const std::array<Rgb, 6>& corners);
/// What the grain is laid on: the picture unless a visualisation is on.
GrainView grainView(const GrainSettings& g);
/// The composition's frame-wide values for a width × height frame.
GrainComposition grainComposition(const GrainSettings& g, int width, int height);

} // namespace PAVO
