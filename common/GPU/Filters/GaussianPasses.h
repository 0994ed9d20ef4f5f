#pragma once
// The two passes of a separable Gaussian blur, with a body per back end: CUDA
// blurs 1024-pixel tiles held in shared memory, the CPU runtime blurs blocks of
// rows and columns with vector loops. Both follow the maths of
// GaussianKernels.h and agree within float rounding.

#include "common/GPU/Filters/GaussianKernels.h"
#include "common/GPU/TexSurf.h"

namespace PAVO {

/// Blurs `source` along x into `intermediate`, then `intermediate` along y into
/// `destination`. All three have the same size and channel count (1, 2 or 4);
/// `destination` may be `source`. Per pass and pixel: Σ w_i p(x + i) / Σ w_i with
/// w_i = gaussianWeight(i) for |i| ≤ taps.nearReach() (reads clamp to the edge)
/// and addFarTap beyond; four channels blur red, green and blue and write 1 / Σ w_i
/// as the fourth (gaussianResult).
void runGaussianPasses(gpu::Stream stream, const TexSurf& source, const TexSurf& intermediate,
                       const TexSurf& destination, const GaussianTaps& taps);

} // namespace PAVO
