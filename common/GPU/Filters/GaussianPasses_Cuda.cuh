#pragma once
// The Gaussian passes on CUDA: a block per segment of a line (a row for
// k_gaussianFilterH, a column for k_gaussianFilterV), of min(1024, the line's
// length rounded up to a warp) threads, a thread per pixel. The segment and
// its aprons sit in shared memory; radii beyond one tile reload the tile once
// per side and extra tile. The tap weights are computed once per blur, into
// device memory. The row pass reads through the blur's read, the column pass
// hands its results to the blur's write.

#include "common/GPU/Filters/GaussianKernels.h"
#include "common/GPU/Launch.h"
#include "common/GPU/TexSurf.h"

namespace PAVO {

namespace gaussian_cuda {

/// Elements of the shared tile at most: a segment of up to 1024 pixels and an
/// apron of up to 1024 on each side.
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
__device__ void gaussianLine(const Access access, const GaussianTaps taps, const float* weights) {
    extern __shared__ __align__(16) unsigned char sharedBytes[];
    T* tile = reinterpret_cast<T*>(sharedBytes);
    const int t = threadIdx.x;
    const int segment = blockDim.x;
    const int base = blockIdx.x * segment;
    const int position = base + t;
    const int length = access.length();
    const int a = taps.nearReach();

    // Pixel base − a + e at element e: the segment from element a on, its
    // aprons before and after.
    for (int e = t; e < segment + 2 * a; e += segment) tile[e] = access.read(base - a + e);
#if !defined(TESSALINE_LEAVE_OUT_TILE_BARRIER) // left out by the emulated device's negative control only
    __syncthreads();
#endif

    T sum = tile[a + t] * weights[0];
    float weightSum = weights[0];
    for (int i = 1; i <= a; ++i) {
        const float g = weights[i];
        weightSum += 2.f * g;
        sum = sum + (tile[a + t - i] + tile[a + t + i]) * g;
    }

    // Extra tiles: offsets k·1024 + 1 .. k·1024 + count on each side. Every
    // thread takes part in the loads, whether or not its sides are finished.
    bool right = true, left = true;
    for (int k = 1; k <= taps.extraTiles; ++k) {
        const int count = min(taps.radius - k * kGaussianTile, kGaussianTile);
        if (count <= 0) break;
        const int span = segment - 1 + count;
        const int rightStart = base + k * kGaussianTile + 1;
        __syncthreads();
        for (int e = t; e < span; e += segment) tile[e] = access.read(rightStart + e);
        __syncthreads();
        for (int j = 1; j <= count && right; ++j) {
            const int i = k * kGaussianTile + j;
            right = addFarTap(i, position + i < length, tile[t + j - 1], taps.sigma, weights, sum, weightSum);
        }
        const int leftStart = base - k * kGaussianTile - count;
        __syncthreads();
        for (int e = t; e < span; e += segment) tile[e] = access.read(leftStart + e);
        __syncthreads();
        for (int j = 1; j <= count && left; ++j) {
            const int i = k * kGaussianTile + j;
            left = addFarTap(i, position - i >= 0, tile[t - j + count], taps.sigma, weights, sum, weightSum);
        }
    }
    if (position < length) access.write(position, gaussianResult(sum, weightSum));
}

template <class T, class Read>
__global__ void __launch_bounds__(kGaussianTile)
    k_gaussianFilterH(Read source, gpu::Surface<T> destination, GaussianTaps taps, const float* weights) {
    gaussianLine<T>(RowAccess<T, Read>{source, destination, static_cast<int>(blockIdx.y)}, taps, weights);
}

template <class T, class Write>
__global__ void __launch_bounds__(kGaussianTile)
    k_gaussianFilterV(gpu::Texture<T> source, Write destination, GaussianTaps taps, const float* weights) {
    gaussianLine<T>(ColumnAccess<T, Write>{source, destination, static_cast<int>(blockIdx.y)}, taps, weights);
}

/// The threads of a block along a line of `length` pixels: a warp's multiple,
/// no more than a tile.
inline int segmentFor(int length) {
    const int warps = (length + 31) / 32 * 32;
    return warps < kGaussianTile ? warps : kGaussianTile;
}

/// The launch of a pass along `lines` lines of `length` pixels.
struct PassShape {
    dim3 grid, block;
    size_t sharedBytes;
};
template <class T>
PassShape passShape(int length, int lines, const GaussianTaps& taps) {
    const int segment = segmentFor(length);
    return {dim3((length + segment - 1) / segment, lines, 1), dim3(segment, 1, 1),
            (segment + 2 * taps.nearReach()) * sizeof(T)};
}

/// The tap weights of one blur in device memory, freed in the stream's order.
class TapWeights {
public:
    TapWeights(gpu::Stream stream, const GaussianTaps& taps) : stream_(stream) {
        void* memory = nullptr;
        TESSALINE_REQUIRE_GPU(gpu::mallocAsync(&memory, (taps.radius + 1) * sizeof(float), stream),
                              "the Gaussian's tap weights");
        weights_ = static_cast<float*>(memory);
        gpu::launch2D(stream, taps.radius + 1, 1, k_gaussianWeights{{weights_, taps.radius + 1, 1}, taps.sigma});
    }
    ~TapWeights() { TESSALINE_CHECK_GPU(gpu::freeAsync(weights_, stream_)); }
    TapWeights(const TapWeights&) = delete;
    TapWeights& operator=(const TapWeights&) = delete;

    const float* data() const { return weights_; }

private:
    gpu::Stream stream_;
    float* weights_ = nullptr;
};

} // namespace gaussian_cuda

template <class T, class Read, class Write>
void runGaussianPasses(gpu::Stream stream, const Read& read, const TexSurf& intermediate, const Write& write,
                       const GaussianTaps& taps) {
    const int width = read.width(), height = read.height();
    requireGaussianGrid(width, height);
    const gaussian_cuda::TapWeights weights(stream, taps);
    const auto rows = gaussian_cuda::passShape<T>(width, height, taps);
    gpu::launchKernel(gaussian_cuda::k_gaussianFilterH<T, Read>, rows.grid, rows.block, rows.sharedBytes, stream, read,
                      intermediate.surface<T>(), taps, weights.data());
    gpu::checkLaunch();
    const auto columns = gaussian_cuda::passShape<T>(height, width, taps);
    gpu::launchKernel(gaussian_cuda::k_gaussianFilterV<T, Write>, columns.grid, columns.block, columns.sharedBytes,
                      stream, intermediate.texture<T>(), write, taps, weights.data());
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
