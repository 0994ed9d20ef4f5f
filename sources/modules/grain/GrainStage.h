#pragma once
// The grain stage: noise layers on the grain grid, shuffled into two planes,
// resampled to the frame and laid over it, weighted by an edge mask.

#include "common/GPU/Filters/LanczosFilter.h"
#include "framework/RenderStage.h"
#include "modules/grain/GrainSettings.h"

namespace PAVO {

/// Size of the grain grid: the frame's, larger when the grain scale is below 1.
struct GrainSize {
    int width, height;
    bool operator==(const GrainSize&) const = default;
};

/// Grain grid for a width × height frame: with s = size × factor in (0, 1),
/// trunc(width / s) × trunc(height / s); the frame size otherwise.
GrainSize grainSize(const GrainSettings& g, float factor, int width, int height);
/// Noise layer k: layerBlur_k × spatialGlobalOffset (no resolution factor).
std::array<float, 3> grainLayerSigmas(const GrainSettings& g);
/// The edge mask blur: edgeBlur × factor.
float grainMaskSigma(const GrainSettings& g, float factor);
/// Fine and coarse plane resampling scales (x, y).
std::array<float2, 2> grainResampleScales(const GrainSettings& g, float factor);
/// Whether the filters need new radii for `now` after being tuned for `tuned`.
bool grainRadiiChanged(const GrainSettings& tuned, const GrainSettings& now);

class GrainStage {
public:
    using Settings = GrainSettings;
    /// Three two-channel layers and two four-channel planes on the grid, their
    /// blurs and resamplers, and the one-channel mask blur of the frame.
    static constexpr double kBytesPerPixel = 3 * 2 * sizeof(float) + 2 * 4 * sizeof(float) +
                                             GaussianBank<3>::bytesPerPixel(2) + GaussianBank<1>::bytesPerPixel(1) +
                                             2 * LanczosFilter::kBytesPerPixel;

    void allocate(const StageSetup& setup, const GrainSettings& g);
    void giveBack(ISpatialFilterPool& pool);
    /// The mask blur follows the frame; the grid is remade when grain next runs.
    void resize(const StageSetup& setup);
    /// Remakes the grid when its size changed, and retunes the filters.
    void prepare(const StageSetup& setup, const GrainSettings& g);
    void release();
    StageOutcome run(const StageRun& run, const GrainSettings& g) const;

    /// The grid the layers and planes hold; 0 × 0 when they hold nothing usable.
    GrainSize grid() const { return grid_; }

private:
    void allocateGrid(const StageSetup& setup, GrainSize grid);
    void retune(const GrainSettings& g, float factor);

    std::array<std::unique_ptr<TexSurf>, 3> layers_;
    std::array<std::unique_ptr<TexSurf>, 2> planes_;
    GaussianBank<3> layerBlurs_;
    GaussianBank<1> maskBlur_;
    std::array<std::unique_ptr<LanczosFilter>, 2> resamplers_;
    GrainSize grid_{0, 0};
    /// Whether the grid filters hold buffer sets (not given back).
    bool gridFiltersHeld_ = false;
    Tuned<GrainSettings> tuned_;
};

} // namespace PAVO
