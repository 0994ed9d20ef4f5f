#pragma once
// The two passes of the Lanczos resampling, with a body per back end: CUDA
// runs the per-pixel kernels of LanczosKernels.h, the CPU runtime vector loops
// over rows. Both read the same weight tables and taps and agree within float
// rounding.

#include "common/GPU/Filters/LanczosKernels.h"
#include "common/GPU/TexSurf.h"

namespace PAVO {

/// One axis of the resampling: its taps, and the table whose row `out` holds
/// the normalised weights of output position `out` (k_lanczosWeights).
struct LanczosPass {
    LanczosAxis axis;
    const TexSurf& weights;
};

/// Resamples `image` (four channels) along x into `intermediate`, then
/// `intermediate` along y back into `image`. Output (x, y) of a pass is
/// Σ_k weights(k, out) × source(firstTap(out) + k) along its axis, reads
/// clamped to the edge. Every pixel of `image` is written; of `intermediate`,
/// the top lanczosRowsRead rows.
void runLanczosPasses(gpu::Stream stream, const TexSurf& image, const TexSurf& intermediate, const LanczosPass& across,
                      const LanczosPass& down);

} // namespace PAVO
