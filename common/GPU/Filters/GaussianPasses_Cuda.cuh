#pragma once
// The Gaussian passes on CUDA: one block of 1024 threads per 1024 pixels of a
// line (a row for k_gaussianFilterH, a column for k_gaussianFilterV). The line
// segment and its aprons sit in shared memory; radii beyond one tile reload
// the tile once per side and extra tile. The row pass reads through the blur's
// read, the column pass hands its results to the blur's write.

#include "common/GPU/Filters/GaussianKernels.h"
#include "common/GPU/Launch.h"
#include "common/GPU/TexSurf.h"

namespace PAVO {

namespace gaussian_cuda {

/// Elements of the shared tile: the 1024 pixels of a block and an apron of up
/// to 1024 on each side.
constexpr int kTileElements = 3 * kGaussianTile;

/// Row `line` of what the blur reads, into the intermediate.
template <class T, class Read>
struct RowAccess {
    Read source;
    gpu::Surface<T> destination;
    int line;

    __device__ int length() const { return source.width(); }
    /// Pixel `position` of the row; beyond its ends, the edge pixel.
    __device__ T read(int position) const { return source(gpu::clampIndex(position, source.width()), line); }
    __device__ void write(int position, const T& value) const { destination.write(position, line, value); }
};

/// Column `line` of the intermediate, into the blur's write.
template <class T, class Write>
struct ColumnAccess {
    gpu::Texture<T> source;
    Write destination;
    int line;

    __device__ int length() const { return destination.height(); }
    /// Pixel `position` of the column; beyond its ends the texture returns the edge.
    __device__ T read(int position) const { return source.texel(line, position); }
    __device__ void write(int position, const T& value) const { destination(line, position, value); }
};

template <class T, class Access>
__device__ void gaussianLine(const Access access, const GaussianTaps taps) {
    extern __shared__ __align__(16) unsigned char sharedBytes[];
    T* tile = reinterpret_cast<T*>(sharedBytes);
    const int t = threadIdx.x;
    const int base = blockIdx.x * kGaussianTile;
    const int position = base + t;
    const int length = access.length();
    const float norm = gaussianNorm(taps.sigma);
    const int a = taps.nearReach();

    // Pixel `position` at element a + t; the aprons before and after.
    tile[a + t] = access.read(position);
    if (t < a) {
        tile[t] = access.read(position - a);
        tile[a + kGaussianTile + t] = access.read(position + kGaussianTile);
    }
    __syncthreads();

    T sum = tile[a + t] * norm;
    float weightSum = norm;
    for (int i = 1; i <= a; ++i) {
        const float g = gaussianWeight(norm, taps.sigma, i);
        weightSum += 2.f * g;
        sum = sum + (tile[a + t - i] + tile[a + t + i]) * g;
    }

    // Extra tiles: offsets k·1024 + 1 .. k·1024 + count on each side. Every
    // thread takes part in the loads, whether or not its sides are finished.
    bool right = true, left = true;
    for (int k = 1; k <= taps.extraTiles; ++k) {
        const int count = min(taps.radius - k * kGaussianTile, kGaussianTile);
        if (count <= 0) break;
        const int span = kGaussianTile - 1 + count;
        const int rightStart = base + k * kGaussianTile + 1;
        __syncthreads();
        for (int e = t; e < span; e += kGaussianTile) tile[e] = access.read(rightStart + e);
        __syncthreads();
        for (int j = 1; j <= count && right; ++j) {
            const int i = k * kGaussianTile + j;
            right = addFarTap(i, position + i < length, tile[t + j - 1], taps.sigma, norm, sum, weightSum);
        }
        const int leftStart = base - k * kGaussianTile - count;
        __syncthreads();
        for (int e = t; e < span; e += kGaussianTile) tile[e] = access.read(leftStart + e);
        __syncthreads();
        for (int j = 1; j <= count && left; ++j) {
            const int i = k * kGaussianTile + j;
            left = addFarTap(i, position - i >= 0, tile[t - j + count], taps.sigma, norm, sum, weightSum);
        }
    }
    if (position < length) access.write(position, gaussianResult(sum, weightSum));
}

template <class T, class Read>
__global__ void __launch_bounds__(kGaussianTile)
    k_gaussianFilterH(Read source, gpu::Surface<T> destination, GaussianTaps taps) {
    gaussianLine<T>(RowAccess<T, Read>{source, destination, static_cast<int>(blockIdx.y)}, taps);
}

template <class T, class Write>
__global__ void __launch_bounds__(kGaussianTile)
    k_gaussianFilterV(gpu::Texture<T> source, Write destination, GaussianTaps taps) {
    gaussianLine<T>(ColumnAccess<T, Write>{source, destination, static_cast<int>(blockIdx.y)}, taps);
}

} // namespace gaussian_cuda

template <class T, class Read, class Write>
void runGaussianPasses(gpu::Stream stream, const Read& read, const TexSurf& intermediate, const Write& write,
                       const GaussianTaps& taps) {
    const int width = read.width(), height = read.height();
    const size_t shared = gaussian_cuda::kTileElements * sizeof(T);
    const dim3 horizontal((width + kGaussianTile - 1) / kGaussianTile, height, 1);
    gpu::launchKernel(gaussian_cuda::k_gaussianFilterH<T, Read>, horizontal, kGaussianTile, shared, stream, read,
                      intermediate.surface<T>(), taps);
    gpu::checkLaunch();
    const dim3 vertical((height + kGaussianTile - 1) / kGaussianTile, width, 1);
    gpu::launchKernel(gaussian_cuda::k_gaussianFilterV<T, Write>, vertical, kGaussianTile, shared, stream,
                      intermediate.texture<T>(), write, taps);
    gpu::checkLaunch();
}

template <class T, class Read>
void runHalfResDown(gpu::Stream stream, const Read& read, const gpu::Surface<T>& destination) {
    gpu::launch2D(stream, destination.width, destination.height, k_halfResDown<T, Read>{read, destination});
}

template <class T, class Write>
void runHalfResUp(gpu::Stream stream, const gpu::Texture<T>& source, const Write& write) {
    gpu::launch2D(stream, source.width, source.height, k_halfResUp<T, Write>{source, write});
}

} // namespace PAVO
