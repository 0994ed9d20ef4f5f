// The Gaussian passes on the CPU runtime. Both passes run the same loop over
// "lines" of floats: out[k] = w0·L(0)[k] + Σ w_i (L(−i)[k] + L(i)[k]). For the
// vertical pass the lines are image rows (clamped at the top and bottom),
// taken a block of columns at a time so that the rows around an output row stay
// in cache; for the horizontal pass they are the columns of a transposed tile
// of rows (edge-padded). Either way the loop reads whole vectors of
// neighbouring floats. Outputs are made two lines at a time: each line loaded
// serves both, which halves the loads per tap. The loop is built for AVX2 with
// FMA and for the baseline, chosen when the library is loaded.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/Filters/GaussianPasses.h"
#include "common/GPU/Launch.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace PAVO {

namespace {

// Eight floats at any float-aligned address, allowed to alias the image's floats.
using Pack = float __attribute__((vector_size(32), aligned(4), may_alias));
constexpr int kPackFloats = 8;
// Floats of the transposed tile's lines: a tile holds this many floats of each
// of its rows' pixels.
constexpr int kTileLineFloats = 32;
// Pixels of one transposed chunk of the horizontal pass: its lines stay in the
// L1 cache for small radii.
constexpr int kChunkPixels = 128;
// Bytes the rows around a vertical output pair may fill: a quarter of a core's
// L2 cache.
constexpr int kColumnBlockBytes = 128 * 1024;

// Pointers rather than values: a 32-byte vector may not cross a function
// boundary in the baseline build.
inline const Pack* packAt(const float* p) { return reinterpret_cast<const Pack*>(p); }
inline Pack* packAt(float* p) { return reinterpret_cast<Pack*>(p); }

/// For k in [0, count):
///   out0[k] = w[0]·L(0)[k] + Σ_{i=1..reach} w[i]·(L(−i)[k] + L(i)[k]),
///   out1[k] = w[0]·L(1)[k] + Σ_{i=1..reach} w[i]·(L(1−i)[k] + L(1+i)[k]),
/// with L(j) = lines[j] + offset, j from −reach to reach + 1. Step i loads L(−i)
/// and L(1+i) only: out0's partner L(i) = L(1 + (i−1)) and out1's partner
/// L(1−i) = L(−(i−1)) were loaded at step i − 1. Every k is summed in the same
/// order, whichever loop takes it.
TESSALINE_CPU_DISPATCHED void convolveLinePair(const float* const* lines, std::ptrdiff_t offset, int count,
                                               const float* w, int reach, float* out0, float* out1) {
    int k = 0;
    for (; k + 2 * kPackFloats <= count; k += 2 * kPackFloats) {
        const std::ptrdiff_t o = offset + k;
        const auto at = [&](int j, int half) { return packAt(lines[j] + o + half * kPackFloats); };
        Pack low0 = *at(0, 0), low1 = *at(0, 1), high0 = *at(1, 0), high1 = *at(1, 1);
        Pack a0 = w[0] * low0, a1 = w[0] * low1, b0 = w[0] * high0, b1 = w[0] * high1;
        // Step i with the previous step's lines; its own lines go to the other
        // set of registers, so two steps in turn need no copies.
        const auto step = [&](int i, const Pack& prevLow0, const Pack& prevLow1, const Pack& prevHigh0,
                              const Pack& prevHigh1, Pack& nextLow0, Pack& nextLow1, Pack& nextHigh0, Pack& nextHigh1) {
            nextLow0 = *at(-i, 0);
            nextLow1 = *at(-i, 1);
            nextHigh0 = *at(1 + i, 0);
            nextHigh1 = *at(1 + i, 1);
            a0 += w[i] * (nextLow0 + prevHigh0);
            a1 += w[i] * (nextLow1 + prevHigh1);
            b0 += w[i] * (prevLow0 + nextHigh0);
            b1 += w[i] * (prevLow1 + nextHigh1);
        };
        Pack otherLow0, otherLow1, otherHigh0, otherHigh1;
        int i = 1;
        for (; i < reach; i += 2) {
            step(i, low0, low1, high0, high1, otherLow0, otherLow1, otherHigh0, otherHigh1);
            step(i + 1, otherLow0, otherLow1, otherHigh0, otherHigh1, low0, low1, high0, high1);
        }
        if (i == reach) step(i, low0, low1, high0, high1, otherLow0, otherLow1, otherHigh0, otherHigh1);
        *packAt(out0 + k) = a0;
        *packAt(out0 + k + kPackFloats) = a1;
        *packAt(out1 + k) = b0;
        *packAt(out1 + k + kPackFloats) = b1;
    }
    for (; k < count; ++k) {
        const std::ptrdiff_t o = offset + k;
        float a = w[0] * lines[0][o], b = w[0] * lines[1][o];
        for (int i = 1; i <= reach; ++i) {
            a += w[i] * (lines[-i][o] + lines[i][o]);
            b += w[i] * (lines[1 - i][o] + lines[1 + i][o]);
        }
        out0[k] = a;
        out1[k] = b;
    }
}

/// The near weights of a pass (offsets 0..nearReach) and their sum over both sides.
struct NearWeights {
    std::vector<float> weights;
    float norm;
    float sum;

    explicit NearWeights(const GaussianTaps& taps) : norm(gaussianNorm(taps.sigma)), sum(norm) {
        const int reach = taps.nearReach();
        weights.resize(reach + 1);
        weights[0] = norm;
        for (int i = 1; i <= reach; ++i) {
            weights[i] = gaussianWeight(norm, taps.sigma, i);
            sum += 2.f * weights[i];
        }
    }
};

template <class T>
constexpr int floatsOf() {
    return static_cast<int>(sizeof(T) / sizeof(float));
}

/// Normalises `count` pixels of sums (pixel i at sums[i·sumStride]) into `out`.
/// Pixel i lies at position first + step·i of its line (step 1: along a row; 0:
/// one row of many columns). Radii beyond one tile first add their far taps,
/// reading position p of pixel i's line through line(i, p).
template <class T, class Line>
void finishPixels(const T* sums, int sumStride, T* out, int count, int first, int step, int length, const Line& line,
                  const GaussianTaps& taps, const NearWeights& near) {
    if (taps.extraTiles == 0) {
        const float weightSum = near.sum; // a local, so that its reciprocal leaves the loop
        for (int i = 0; i < count; ++i) out[i] = gaussianResult(sums[i * sumStride], weightSum);
        return;
    }
    for (int i = 0; i < count; ++i) {
        T sum = sums[i * sumStride];
        float weightSum = near.sum;
        const int position = first + step * i;
        for (const int side : {-1, 1})
            for (int d = kGaussianTile + 1; d <= taps.radius; ++d) {
                const int p = position + side * d;
                const bool inside = p >= 0 && p < length;
                if (!addFarTap(d, inside, line(i, std::clamp(p, 0, length - 1)), taps.sigma, near.norm, sum, weightSum))
                    break;
            }
        out[i] = gaussianResult(sum, weightSum);
    }
}

/// Horizontal pass: tiles of rows are transposed chunk by chunk, so that line l
/// of a chunk holds pixel x0 − reach + l (clamped) of every row of the tile.
template <class T>
void horizontalPass(const gpu::Texture<T>& source, const gpu::Surface<T>& destination, const GaussianTaps& taps,
                    const NearWeights& near) {
    constexpr int kTileRows = kTileLineFloats / floatsOf<T>();
    const int width = source.width, reach = taps.nearReach();
    const int tiles = (source.height + kTileRows - 1) / kTileRows;
    gpu::cpu::parallelRows(tiles, [&](int begin, int end) {
        const int lineCount = kChunkPixels + 2 * reach + 2;
        std::vector<T> transposed(static_cast<size_t>(lineCount) * kTileRows);
        std::vector<T> sums(static_cast<size_t>(kChunkPixels + 1) * kTileRows);
        std::vector<const float*> lines(lineCount);
        for (int l = 0; l < lineCount; ++l)
            lines[l] = reinterpret_cast<const float*>(transposed.data() + static_cast<size_t>(l) * kTileRows);
        const T* rows[kTileRows];
        for (int tile = begin; tile < end; ++tile) {
            const int y0 = tile * kTileRows, tileRows = std::min(kTileRows, source.height - y0);
            for (int t = 0; t < tileRows; ++t) rows[t] = source.handle + static_cast<size_t>(y0 + t) * width;
            for (int x0 = 0; x0 < width; x0 += kChunkPixels) {
                const int pixels = std::min(kChunkPixels, width - x0);
                for (int l = 0; l < pixels + 2 * reach + 2; ++l) {
                    const int x = std::clamp(x0 - reach + l, 0, width - 1);
                    T* line = transposed.data() + static_cast<size_t>(l) * kTileRows;
                    for (int t = 0; t < tileRows; ++t) line[t] = rows[t][x];
                }
                float* out = reinterpret_cast<float*>(sums.data());
                for (int p = 0; p < pixels; p += 2)
                    convolveLinePair(lines.data() + reach + p, 0, tileRows * floatsOf<T>(), near.weights.data(), reach,
                                     out + p * kTileLineFloats, out + (p + 1) * kTileLineFloats);
                for (int t = 0; t < tileRows; ++t) {
                    const T* row = rows[t];
                    finishPixels(
                        sums.data() + t, kTileRows, destination.handle + static_cast<size_t>(y0 + t) * width + x0,
                        pixels, x0, 1, width, [row](int, int p) { return row[p]; }, taps, near);
                }
            }
        }
    });
}

/// Vertical pass: blocks of columns, two output rows at a time; the rows around
/// the pair come from a table of row pointers clamped at the top and bottom.
template <class T>
void verticalPass(const gpu::Texture<T>& source, const gpu::Surface<T>& destination, const GaussianTaps& taps,
                  const NearWeights& near) {
    const int width = source.width, height = source.height, reach = taps.nearReach(), channels = floatsOf<T>();
    const int rowFloats = width * channels;
    const int budget = kColumnBlockBytes / static_cast<int>(sizeof(float)) / (2 * reach + 2);
    const int blockFloats = std::max(2 * kPackFloats, budget / (2 * kPackFloats) * (2 * kPackFloats));
    std::vector<const float*> clampedRows(height + 2 * reach + 2);
    for (int r = 0; r < static_cast<int>(clampedRows.size()); ++r)
        clampedRows[r] = reinterpret_cast<const float*>(source.handle) +
                         static_cast<size_t>(std::clamp(r - reach, 0, height - 1)) * rowFloats;
    gpu::cpu::parallelRows(height, [&](int begin, int end) {
        std::vector<T> sums0(blockFloats / channels), sums1(blockFloats / channels);
        for (int first = 0; first < rowFloats; first += blockFloats) {
            const int count = std::min(blockFloats, rowFloats - first);
            const int x0 = first / channels;
            for (int y = begin; y < end; y += 2) {
                convolveLinePair(clampedRows.data() + reach + y, first, count, near.weights.data(), reach,
                                 reinterpret_cast<float*>(sums0.data()), reinterpret_cast<float*>(sums1.data()));
                for (int row = y; row < std::min(y + 2, end); ++row) {
                    const auto read = [&source, x0](int i, int p) {
                        return source.handle[static_cast<size_t>(p) * source.width + x0 + i];
                    };
                    finishPixels(row == y ? sums0.data() : sums1.data(), 1,
                                 destination.handle + static_cast<size_t>(row) * width + x0, count / channels, row, 0,
                                 height, read, taps, near);
                }
            }
        }
    });
}

template <class T>
void passes(gpu::Stream stream, const TexSurf& source, const TexSurf& intermediate, const TexSurf& destination,
            const GaussianTaps& taps) {
    // The views are taken now; the passes run in order with the stream's work.
    gpu::cpu::enqueue(stream, [from = source.texture<T>(), across = intermediate.surface<T>(),
                               between = intermediate.texture<T>(), to = destination.surface<T>(), taps] {
        const NearWeights near(taps);
        horizontalPass(from, across, taps, near);
        verticalPass(between, to, taps, near);
    });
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
