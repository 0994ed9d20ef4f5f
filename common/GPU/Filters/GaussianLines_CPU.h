#pragma once
// The two passes of the Gaussian on the CPU runtime. Both run the same loop
// over "lines" of floats: out[k] = w0·L(0)[k] + Σ w_i (L(−i)[k] + L(i)[k]).
// For the vertical pass the lines are rows of the intermediate image (clamped
// at the top and bottom), taken a block of columns at a time so that the rows
// around an output row stay in cache; for the horizontal pass they are the
// columns of a transposed tile of rows (edge-padded). Either way the loop
// reads whole vectors of neighbouring floats. Outputs are made two lines at a
// time: each line loaded serves both, which halves the loads per tap. The loop
// (GaussianPasses_CPU.cpp) is built for each CPU variant of the runtime.

#include "common/GPU/Filters/GaussianPixels_CPU.h"

namespace PAVO::gaussian_cpu {

/// For k in [0, count):
///   out0[k] = w[0]·L(0)[k] + Σ_{i=1..reach} w[i]·(L(−i)[k] + L(i)[k]),
///   out1[k] = w[0]·L(1)[k] + Σ_{i=1..reach} w[i]·(L(1−i)[k] + L(1+i)[k]),
/// with L(j) = lines[j] + offset, j from −reach to reach + 1. Every k is summed
/// in the same order, whichever loop takes it.
void convolveLinePair(const float* const* lines, std::ptrdiff_t offset, int count, const float* w, int reach,
                      float* out0, float* out1);
/// Floats per carried channel in a block of columns of the vertical pass: its
/// blocks are multiples of this times the channels, so that every group of
/// vectors the line loop takes (32 floats, or 48 for colour) is whole.
constexpr int kLineStepFloats = 32;

// Pixels of one transposed chunk of the horizontal pass: its lines stay in the
// L1 cache for small radii.
constexpr int kChunkPixels = 128;
// Bytes the rows around a vertical output pair may fill: a quarter of a core's
// L2 cache (2 MB on current server cores). Wider blocks hand a fused write
// longer runs of each row of its images, which the prefetchers follow better.
constexpr int kColumnBlockBytes = 512 * 1024;

/// The rows of a tile as the horizontal pass reads them (rowOf), made rows in
/// memory of the thread.
template <class T, class Read>
class TileRows {
public:
    static constexpr int kRows = kTileRows<T>;

    explicit TileRows(int width) : width_(width) {
        if constexpr (!std::is_same_v<Read, TexelRead<T>>)
            made_ = threadMemory<T, Use::MadeRows>(static_cast<size_t>(kRows) * width);
    }
    /// Rows y0 .. y0 + count − 1 of `read`.
    void take(const Read& read, int y0, int count) {
        for (int t = 0; t < count; ++t) rows_[t] = rowOf(read, y0 + t, made_ + static_cast<size_t>(t) * width_);
    }
    const T* operator[](int t) const { return rows_[t]; }

private:
    int width_;
    const T* rows_[kRows];
    T* made_ = nullptr;
};

/// Horizontal pass into `intermediate` (packed rows of the carried pixels):
/// tiles of rows are transposed chunk by chunk, so that line l of a chunk holds
/// pixel x0 − reach + l (clamped) of every row of the tile.
template <class T, class Read>
void horizontalPass(const Read& read, Carried<T>* intermediate, const GaussianTaps& taps, const NearWeights& near) {
    using C = Carried<T>;
    using Rows = TileRows<T, Read>;
    constexpr int kRows = Rows::kRows, kLineFloats = kRows * floatsOf<C>();
    const int width = read.width(), height = read.height(), reach = taps.nearReach();
    const int tiles = (height + kRows - 1) / kRows;
    gpu::cpu::parallelRows(tiles, [&](int begin, int end) {
        const int lineCount = kChunkPixels + 2 * reach + 2;
        C* transposed = threadMemory<C, Use::Transposed>(static_cast<size_t>(lineCount) * kRows);
        C* sums = threadMemory<C, Use::Sums>(static_cast<size_t>(kChunkPixels + 1) * kRows);
        std::vector<const float*> lines(lineCount);
        for (int l = 0; l < lineCount; ++l)
            lines[l] = reinterpret_cast<const float*>(transposed + static_cast<size_t>(l) * kRows);
        Rows rows(width);
        for (int tile = begin; tile < end; ++tile) {
            const int y0 = tile * kRows, tileRows = std::min(kRows, height - y0);
            rows.take(read, y0, tileRows);
            for (int x0 = 0; x0 < width; x0 += kChunkPixels) {
                const int pixels = std::min(kChunkPixels, width - x0);
                for (int l = 0; l < pixels + 2 * reach + 2; ++l) {
                    const int x = std::clamp(x0 - reach + l, 0, width - 1);
                    C* line = transposed + static_cast<size_t>(l) * kRows;
                    for (int t = 0; t < tileRows; ++t) storeAt(line, static_cast<size_t>(t), carried(rows[t][x]));
                }
                float* out = reinterpret_cast<float*>(sums);
                for (int p = 0; p < pixels; p += 2)
                    convolveLinePair(lines.data() + reach + p, 0, tileRows * floatsOf<C>(), near.weights.data(), reach,
                                     out + p * kLineFloats, out + (p + 1) * kLineFloats);
                for (int t = 0; t < tileRows; ++t) {
                    const T* row = rows[t];
                    C* target = intermediate + static_cast<size_t>(y0 + t) * width + x0;
                    finishPixels<kRows>(
                        sums + t, pixels, x0, 1, width, [row](int, int p) { return carried(row[p]); }, taps, near,
                        RunStore<C>{target});
                }
            }
        }
    });
}

/// Vertical pass from `intermediate` (packed rows of the carried pixels):
/// blocks of columns, two output rows at a time; the rows around the pair come
/// from a table of row pointers clamped at the top and bottom.
template <class T, class Write>
void verticalPass(const Carried<T>* intermediate, const Write& write, const GaussianTaps& taps,
                  const NearWeights& near) {
    using C = Carried<T>;
    const int width = write.width(), height = write.height(), reach = taps.nearReach(), channels = floatsOf<C>();
    const int rowFloats = width * channels;
    // Blocks of whole pixels and whole steps of the line loop.
    const int blockStep = kLineStepFloats * channels;
    const int budget = kColumnBlockBytes / static_cast<int>(sizeof(float)) / (2 * reach + 2);
    const int blockFloats = std::max(blockStep, budget / blockStep * blockStep);
    std::vector<const float*> clampedRows(height + 2 * reach + 2);
    for (int r = 0; r < static_cast<int>(clampedRows.size()); ++r)
        clampedRows[r] = reinterpret_cast<const float*>(intermediate) +
                         static_cast<size_t>(std::clamp(r - reach, 0, height - 1)) * rowFloats;
    gpu::cpu::parallelRows(height, [&](int begin, int end) {
        C* sums0 = threadMemory<C, Use::PairSums>(2 * static_cast<size_t>(blockFloats / channels));
        C* sums1 = sums0 + blockFloats / channels;
        for (int first = 0; first < rowFloats; first += blockFloats) {
            const int count = std::min(blockFloats, rowFloats - first);
            const int x0 = first / channels;
            for (int y = begin; y < end; y += 2) {
                convolveLinePair(clampedRows.data() + reach + y, first, count, near.weights.data(), reach,
                                 reinterpret_cast<float*>(sums0), reinterpret_cast<float*>(sums1));
                for (int row = y; row < std::min(y + 2, end); ++row) {
                    const auto read = [intermediate, width, x0](int i, int p) {
                        return intermediate[static_cast<size_t>(p) * width + x0 + i];
                    };
                    finishPixels<1>(row == y ? sums0 : sums1, count / channels, row, 0, height, read, taps, near,
                                    WriteStore<T, Write>{write, x0, row});
                }
            }
        }
    });
}

} // namespace PAVO::gaussian_cpu
