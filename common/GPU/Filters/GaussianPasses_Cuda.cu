// The Gaussian passes on CUDA: one block of 1024 threads per 1024 pixels of a
// line (a row for k_gaussianFilterH, a column for k_gaussianFilterV). The line
// segment and its aprons sit in shared memory; radii beyond one tile reload
// the tile once per side and extra tile.

#include "common/GPU/Filters/GaussianPasses.h"
#include "common/GPU/Launch.h"

namespace PAVO {

namespace {

/// Elements of the shared tile: the 1024 pixels of a block and an apron of up
/// to 1024 on each side.
constexpr int kTileElements = 3 * kGaussianTile;

template <class T, bool Vertical>
struct LineAccess {
    gpu::Texture<T> source;
    gpu::Surface<T> destination;
    int line;

    __device__ int length() const { return Vertical ? source.height : source.width; }
    /// Pixel `position` of the line; beyond its ends the texture returns the edge.
    __device__ T read(int position) const {
        return Vertical ? source.texel(line, position) : source.texel(position, line);
    }
    __device__ void write(int position, const T& value) const {
        if (Vertical)
            destination.write(line, position, value);
        else
            destination.write(position, line, value);
    }
};

template <class T, bool Vertical>
__device__ void gaussianLine(const LineAccess<T, Vertical> access, const GaussianTaps taps) {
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

template <class T>
__global__ void __launch_bounds__(kGaussianTile)
    k_gaussianFilterH(gpu::Texture<T> source, gpu::Surface<T> destination, GaussianTaps taps) {
    gaussianLine(LineAccess<T, false>{source, destination, static_cast<int>(blockIdx.y)}, taps);
}

template <class T>
__global__ void __launch_bounds__(kGaussianTile)
    k_gaussianFilterV(gpu::Texture<T> source, gpu::Surface<T> destination, GaussianTaps taps) {
    gaussianLine(LineAccess<T, true>{source, destination, static_cast<int>(blockIdx.y)}, taps);
}

template <class T>
void passes(gpu::Stream stream, const TexSurf& source, const TexSurf& intermediate, const TexSurf& destination,
            const GaussianTaps& taps) {
    const int width = source.width(), height = source.height();
    const size_t shared = kTileElements * sizeof(T);
    const dim3 horizontal((width + kGaussianTile - 1) / kGaussianTile, height, 1);
    gpu::launchKernel(k_gaussianFilterH<T>, horizontal, kGaussianTile, shared, stream, source.texture<T>(),
                      intermediate.surface<T>(), taps);
    gpu::checkLaunch();
    const dim3 vertical((height + kGaussianTile - 1) / kGaussianTile, width, 1);
    gpu::launchKernel(k_gaussianFilterV<T>, vertical, kGaussianTile, shared, stream, intermediate.texture<T>(),
                      destination.surface<T>(), taps);
    gpu::checkLaunch();
}

} // namespace

void runGaussianPasses(gpu::Stream stream, const TexSurf& source, const TexSurf& intermediate,
                       const TexSurf& destination, const GaussianTaps& taps) {
    if (source.channels() == 1)
        passes<float>(stream, source, intermediate, destination, taps);
    else if (source.channels() == 2)
        passes<float2>(stream, source, intermediate, destination, taps);
    else
        passes<float4>(stream, source, intermediate, destination, taps);
}

} // namespace PAVO
