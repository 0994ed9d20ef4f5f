#pragma once
// The grain stage: noise layers on the grain grid, blurred into two planes,
// resampled to the frame and laid over it, weighted by an edge mask.

#include "common/GPU/Filters/LanczosFilter.h"
#include "framework/ModuleStage.h"
#include "modules/grain/GrainKernels.h"
#include "modules/grain/GrainSettings.h"
#include "modules/grain/GrainSetup.h"

#include <array>
#include <optional>
#include <random>

namespace PAVO {

/// Lays the fine and coarse planes (at least the frame's size) over the linear
/// working image, weighted by the blurred edge magnitudes in `edges`; the
/// working image returns to ACEScct.
void composeGrain(gpu::Stream stream, const TexSurf& working, const TexSurf& edges, const TexSurf& fine,
                  const TexSurf& coarse, const GrainSettings& g);

class GrainStage {
public:
    using Settings = GrainSettings;
    /// Three two-channel layers and two four-channel planes on the grid, their
    /// blurs and resamplers, and the one-channel mask blur of the frame.
    static constexpr double kBytesPerPixel = 3 * 2 * sizeof(float) + 2 * 4 * sizeof(float) +
                                             GaussianBank<3>::bytesPerPixel(2) + GaussianBank<1>::bytesPerPixel(1) +
                                             2 * LanczosFilter::kBytesPerPixel;

    /// The mask blur, and the grid when grain is on: a grid at a small grain
    /// scale is many times the frame, and is made only once grain runs.
    void allocate(const StageSetup& setup, const GrainSettings& g);
    /// Gives the mask blur's set back and frees the grid (remade when grain next runs).
    void giveBack(ISpatialFilterPool& pool);
    void resize(const StageSetup& setup);
    /// Makes the grid when it is missing or changed, and retunes the filters.
    void prepare(const StageSetup& setup, const GrainSettings& g);
    void release();
    /// Linear light, the edge mask, the noise on the grid, its planes
    /// resampled to the frame, and their composition back into ACEScct.
    StageOutcome run(const StageRun& run, const GrainSettings& g) const;

    /// The grid the layers and planes hold; 0 × 0 when there is none.
    GrainGrid grid() const { return grid_; }

private:
    /// The layers, planes, layer blurs and resamplers of `grid`, tuned as `tuning` says.
    void makeGrid(const StageSetup& setup, const GrainTuning& tuning, GrainGrid grid);
    void releaseGrid();
    /// The fine and coarse planes of a run: the frame's first two scratch
    /// images when the grid has the frame's size (no other stage needs them
    /// while grain runs), else the stage's own.
    std::array<const TexSurf*, 2> planes(const StageRun& run) const;

    /// Planes of a grid of another size than the frame's.
    std::array<std::unique_ptr<TexSurf>, 2> ownPlanes_;
    GaussianBank<3> layerBlurs_;
    GaussianBank<1> maskBlur_;
    std::array<std::unique_ptr<LanczosFilter>, 2> resamplers_;
    GrainGridLimit limit_{0, 0};
    GrainGrid grid_{0, 0, 0.f};
    /// What the filters are tuned for; none once released.
    std::optional<GrainTuning> tuned_;
    /// The random engine, seeded afresh for every set it draws: what it drew
    /// before never matters.
    mutable std::mt19937 random_;
};

} // namespace PAVO
