#pragma once
// The two passes of a separable Gaussian blur and the half- and
// double-resolution steps of large blurs, with a body per back end: CUDA blurs
// 1024-pixel tiles held in shared memory and runs the steps' kernels, the CPU
// runtime runs vector loops over blocks of rows and columns. Both follow the
// maths of GaussianKernels.h and agree within float rounding (the steps bit for
// bit). They are templates over what they read and where their result goes
// (TexelRead, PixelWrite or a module's fused step), so a source that uses them
// is a kernel source.

#include "common/GPU/Filters/GaussianKernels.h"
#include "common/GPU/TexSurf.h"

#include <stdexcept>
#include <string>

namespace PAVO {

/// Blurs the width × height pixels `read` gives along x into `intermediate`
/// (at least width × height, T's channels), then `intermediate` along y,
/// handing each result to `write` once. Per pass and pixel: Σ w_i p(x + i) /
/// Σ w_i with w_i = gaussianWeight(i) for |i| ≤ taps.nearReach() (reads clamp
/// to the edge) and addFarTap beyond; four channels blur red, green and blue and
/// give 1 / Σ w_i as the fourth (gaussianResult). The second pass reads nothing
/// that `read` reads, so `write` may write the image `read` reads. The tap
/// weights are computed once per blur. An image wider or taller than
/// kMaxGaussianLines throws (requireGaussianGrid).
template <class T, class Read, class Write>
void runGaussianPasses(gpu::Stream stream, const Read& read, const TexSurf& intermediate, const Write& write,
                       const GaussianTaps& taps);

/// The half-resolution step over `destination`: pixel (x, y) is the tent
/// around pixel (2x, 2y) of what `read` gives, edge-clamped (k_halfResDown).
template <class T, class Read>
void runHalfResDown(gpu::Stream stream, const Read& read, const gpu::Surface<T>& destination);

/// The double-resolution step from `source`: every pixel of write's size as
/// k_halfResUp makes it, handed to `write` once.
template <class T, class Write>
void runHalfResUp(gpu::Stream stream, const gpu::Texture<T>& source, const Write& write);

/// The most lines a pass takes: a GPU launches a block row per line, and at
/// most 65535 rows of blocks.
inline constexpr int kMaxGaussianLines = 65535;

/// Throws std::length_error, before anything is launched, for an image whose
/// passes a GPU cannot launch: more than kMaxGaussianLines rows or columns.
inline void requireGaussianGrid(int width, int height) {
    if (width > kMaxGaussianLines || height > kMaxGaussianLines)
        throw std::length_error("a Gaussian blur of " + std::to_string(width) + "x" + std::to_string(height) +
                                " pixels: its passes take at most " + std::to_string(kMaxGaussianLines) +
                                " rows and columns");
}

} // namespace PAVO

#if defined(TESSALINE_GPU_BACKEND_CUDA)
#include "common/GPU/Filters/GaussianPasses_Cuda.cuh"
#else
#include "common/GPU/Filters/GaussianPasses_CPU.h"
#endif

namespace PAVO {

/// Blurs `source` along x into `intermediate`, then along y into `destination`;
/// all three of the same size and channel count (1, 2 or 4), `destination` may
/// be `source`.
inline void runGaussianPasses(gpu::Stream stream, const TexSurf& source, const TexSurf& intermediate,
                              const TexSurf& destination, const GaussianTaps& taps) {
    const auto passes = [&]<class T>() {
        runGaussianPasses<T>(stream, TexelRead<T>{source.texture<T>()}, intermediate,
                             PixelWrite<T>{destination.surface<T>()}, taps);
    };
    if (source.channels() == 1)
        passes.template operator()<float>();
    else if (source.channels() == 2)
        passes.template operator()<float2>();
    else
        passes.template operator()<float4>();
}

} // namespace PAVO
