#pragma once
// The Gaussian passes on the CPU runtime. Both passes run the same loop over
// "lines" of floats: out[k] = w0·L(0)[k] + Σ w_i (L(−i)[k] + L(i)[k]). For the
// vertical pass the lines are rows of the intermediate image (clamped at the
// top and bottom), taken a block of columns at a time so that the rows around
// an output row stay in cache; for the horizontal pass they are the columns of
// a transposed tile of rows (edge-padded). Either way the loop reads whole
// vectors of neighbouring floats. Of a four-channel pixel the lines carry red,
// green and blue only (the pass makes the fourth channel). Outputs are made
// two lines at a time: each line loaded serves both, which halves the loads
// per tap. The half- and double-resolution steps of large blurs work a row at
// a time, through rows of the thread. That loop is built for each CPU variant
// of the runtime (CpuRuntime.h), chosen when the library is loaded; so are the
// loops here that take a fused read or write.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/Filters/GaussianKernels.h"
#include "common/GPU/Launch.h"
#include "common/GPU/TexSurf.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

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

/// The tap weights of a pass (offsets 0..radius), computed once per blur, and
/// the sum of the near ones (offsets up to nearReach) over both sides.
struct NearWeights {
    std::vector<float> weights;
    float sum;

    explicit NearWeights(const GaussianTaps& taps) : weights(taps.radius + 1) {
        const float norm = gaussianNorm(taps.sigma);
        for (int i = 0; i <= taps.radius; ++i) weights[i] = gaussianWeight(norm, taps.sigma, i);
        sum = weights[0];
        for (int i = 1; i <= taps.nearReach(); ++i) sum += 2.f * weights[i];
    }
};

template <class T>
constexpr int floatsOf() {
    return static_cast<int>(sizeof(T) / sizeof(float));
}

/// Red, green and blue of a four-channel pixel: all the passes carry of it,
/// since a four-channel pass writes 1 / weightSum as the fourth channel
/// whatever it reads there. A quarter less to weigh, to store and to load.
struct Colour {
    float r, g, b;
};
inline Colour operator+(const Colour& a, const Colour& b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Colour operator*(const Colour& c, float s) { return {c.r * s, c.g * s, c.b * s}; }
inline Colour fusedAdd(const Colour& sum, const Colour& sample, float w) {
    return {fmaf(sample.r, w, sum.r), fmaf(sample.g, w, sum.g), fmaf(sample.b, w, sum.b)};
}

/// What the passes carry of a pixel of T: Colour of a four-channel pixel, the
/// pixel itself otherwise.
template <class T>
struct CarriedOf {
    using type = T;
};
template <>
struct CarriedOf<float4> {
    using type = Colour;
};
template <class T>
using Carried = typename CarriedOf<T>::type;

inline Colour carried(const float4& p) { return {p.x, p.y, p.z}; }
template <class T>
const T& carried(const T& p) {
    return p;
}

/// The pass result of Colour sums: gaussianResult of their pixel.
inline float4 gaussianResult(const Colour& sum, float weightSum) {
    const float r = 1.f / weightSum;
    return make_float4(sum.r * r, sum.g * r, sum.b * r, r);
}
/// The normalised sum as a store of V takes it: a pixel of the blurred image
/// (gaussianResult), or the carried channels of the intermediate image.
template <class V, class S>
V resultAs(const S& sum, float weightSum) {
    if constexpr (std::is_same_v<V, S>)
        return sum * (1.f / weightSum);
    else
        return gaussianResult(sum, weightSum);
}

/// Rows of a tile of the horizontal pass: its lines hold 32 or, for Colour,
/// 48 floats (whole 16-float vectors).
template <class T>
constexpr int kTileRows = floatsOf<T>() == 1 ? 32 : 16;

/// The uses of a thread's memory in the passes, each with memory of its own.
enum class Use { MadeRows, Transposed, Sums, PairSums, StepRows, Results };

/// At least `count` elements of the calling thread's memory for `U`, kept for
/// its next pass: fresh memory of this size would come from the system and
/// fault its pages in on every pass.
template <class T, Use U>
T* threadMemory(size_t count) {
    thread_local std::vector<T> memory;
    if (memory.size() < count) memory.resize(count);
    return memory.data();
}

/// Pixel `index` of packed pixels, a channel at a time (gpu::storeAt).
using gpu::storeAt;
inline void storeAt(Colour* pixels, size_t index, const Colour& value) {
    pixels[index].r = value.r;
    pixels[index].g = value.g;
    pixels[index].b = value.b;
}

/// Pixel i of a run of `target`.
template <class T>
struct RunStore {
    using Value = T;
    T* target;
    TESSALINE_DEVICE void operator()(int i, const T& value) const { storeAt(target, static_cast<size_t>(i), value); }
};

/// Pixel i of a run of row `row` from column x0 into a blur's write.
template <class T, class Write>
struct WriteStore {
    using Value = T;
    Write write;
    int x0, row;
    TESSALINE_DEVICE void operator()(int i, const T& value) const { write(x0 + i, row, value); }
};

/// A four-channel pixel as one 4-float vector (GCC and Clang vector extension):
/// loops that only move and weigh whole pixels work a pixel per vector this
/// way; vectorised across pixels, they would store a float at a time.
using PixelLanes = float __attribute__((vector_size(16)));

inline PixelLanes lanesOf(const float4& p) {
    PixelLanes v;
    std::memcpy(&v, &p, sizeof v);
    return v;
}
inline void storeLanes(float4* to, const PixelLanes& v) { std::memcpy(to, &v, sizeof v); }

/// Four neighbouring four-channel pixels as one 16-float vector: the half- and
/// double-resolution steps take four pixels at a time this way, moving whole
/// pixels with vector shuffles. (Kept within functions: a 64-byte vector may
/// not cross a call in a build without AVX-512.)
using QuadLanes = float __attribute__((vector_size(64)));

[[gnu::always_inline]] inline void loadQuad(QuadLanes& to, const float4* from) { std::memcpy(&to, from, sizeof to); }
[[gnu::always_inline]] inline void storeQuad(float4* to, const QuadLanes& from) { std::memcpy(to, &from, sizeof from); }

/// Pixel 0 of the run of a store that only stores four-channel pixels.
inline float4* plainRun(const RunStore<float4>& store) { return store.target; }
inline float4* plainRun(const WriteStore<float4, PixelWrite<float4>>& store) {
    const gpu::Surface<float4>& image = store.write.image;
    return image.handle + static_cast<size_t>(store.row) * static_cast<size_t>(image.width) + store.x0;
}

template <class Write>
inline constexpr bool kIsMapWrite = false;
template <class Map, class Output, class First, class Second>
inline constexpr bool kIsMapWrite<gpu::MapWrite<Map, Output, First, Second>> = true;
template <class Store>
inline constexpr bool kStoresInMapWrite = false;
template <class Write>
inline constexpr bool kStoresInMapWrite<WriteStore<float4, Write>> = kIsMapWrite<Write>;

/// Hands `count` values (`values`, thread memory) to a map write as pixels x0
/// on of row y: its images' rows are read and written directly.
template <class Write>
[[gnu::always_inline]] inline void mapValues(const Write& write, int x0, int y, int count, const float4* values) {
    using gpu::detail::rowFloats;
    // A copy of its own, as in a kernel launch (runRowsOneByOne).
    const Write local = write;
    std::array<const float*, Write::kInputs> inputs{reinterpret_cast<const float*>(values),
                                                    rowFloats(local.first, y) + 4 * x0};
    if constexpr (Write::kInputs == 3) inputs[2] = rowFloats(local.second, y) + 4 * x0;
    gpu::detail::mapSpan(local, x0, y, count, inputs, rowFloats(local.output, y) + 4 * x0);
}

/// store(i, values[i]) for i in [0, count), the values a run of the thread: a
/// map write maps the run whole, other stores take it a pixel at a time.
template <class Store>
TESSALINE_CPU_DISPATCHED void storeRun(const Store& store, int count, const typename Store::Value* values) {
    if constexpr (kStoresInMapWrite<Store>) {
        mapValues(store.write, store.x0, store.row, count, values);
    } else {
        // Copies of their own, as in a kernel launch: the store's values (image
        // pointers, scale factors) then cannot alias the pixels it writes.
        const Store local = store;
        // Each pixel's store reads and writes that pixel alone, and the values
        // are the thread's own: no pixel depends on another, whatever images a
        // fused write holds (more than GCC would check at run time).
#pragma GCC ivdep
        for (int i = 0; i < count; ++i) local(i, values[i]);
    }
}

/// store(i, normalised sum i) for i in [0, count), sum i at sums[i·SumStride].
template <int SumStride, class S, class Store>
TESSALINE_CPU_DISPATCHED void normalisePixels(const S* sums, int count, float weightSum, const Store& store) {
    if constexpr (requires { plainRun(store); }) {
        // gaussianResult a pixel at a time.
        float4* run = plainRun(store);
        const float inverse = 1.f / weightSum;
        for (int i = 0; i < count; ++i) {
            const Colour& sum = sums[i * SumStride];
            storeLanes(run + i, PixelLanes{sum.r, sum.g, sum.b, 1.f} * inverse);
        }
    } else if constexpr (std::is_same_v<S, Colour> && std::is_same_v<typename Store::Value, float4>) {
        // The pixels made into a run of the thread first, a pixel at a time: a
        // loop across pixels would take the sums' three channels apart.
        float4* values = threadMemory<float4, Use::Results>(static_cast<size_t>(count));
        normalisePixels<SumStride>(sums, count, weightSum, RunStore<float4>{values});
        storeRun(store, count, values);
    } else {
        // As in storeRun.
        const Store local = store;
#pragma GCC ivdep
        for (int i = 0; i < count; ++i) local(i, resultAs<typename Store::Value>(sums[i * SumStride], weightSum));
    }
}

/// Hands `count` pixels of sums (pixel i at sums[i·SumStride]) normalised to
/// store(i, value). Pixel i lies at position first + step·i of its line (step
/// 1: along a row; 0: one row of many columns). Radii beyond one tile first
/// add their far taps, reading position p of pixel i's line through line(i, p).
template <int SumStride, class S, class Line, class Store>
void finishPixels(const S* sums, int count, int first, int step, int length, const Line& line, const GaussianTaps& taps,
                  const NearWeights& near, const Store& store) {
    if (taps.extraTiles == 0) {
        normalisePixels<SumStride>(sums, count, near.sum, store);
        return;
    }
    for (int i = 0; i < count; ++i) {
        S sum = sums[i * SumStride];
        float weightSum = near.sum;
        const int position = first + step * i;
        // In the CUDA body's order: a tile of 1024 offsets at a time, the side
        // after the pixel first; a side ends at the line's end.
        const auto addSide = [&](int side, int from, int to) {
            for (int d = from; d <= to; ++d) {
                const int p = position + side * d;
                const bool inside = p >= 0 && p < length;
                if (!addFarTap(d, inside, line(i, std::clamp(p, 0, length - 1)), taps.sigma, near.weights.data(), sum,
                               weightSum))
                    return false;
            }
            return true;
        };
        bool after = true, before = true;
        for (int from = kGaussianTile + 1; from <= taps.radius; from += kGaussianTile) {
            const int to = std::min(taps.radius, from + kGaussianTile - 1);
            after = after && addSide(1, from, to);
            before = before && addSide(-1, from, to);
        }
        store(i, resultAs<typename Store::Value>(sum, weightSum));
    }
}

/// out[x] = read(x, y) for the row's width pixels.
template <class T, class Read>
TESSALINE_CPU_DISPATCHED void readRow(const Read& read, int y, int width, T* out) {
    const Read local = read;
    // The row is the thread's own; a read reads images alone.
#pragma GCC ivdep
    for (int x = 0; x < width; ++x) gpu::storeAt(out, static_cast<size_t>(x), local(x, y));
}

/// Row y of what `read` gives, `read.width()` pixels: the image's own row for a
/// TexelRead, else the row the fused read makes into `made`.
template <class T, class Read>
const T* rowOf(const Read& read, int y, T* made) {
    if constexpr (std::is_same_v<Read, TexelRead<T>>) {
        return read.image.handle + static_cast<size_t>(y) * read.width();
    } else {
        readRow(read, y, read.width(), made);
        return made;
    }
}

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

/// Pixel x of a row as the row steps compute with it: a four-channel pixel
/// as one vector, other pixels as they are.
template <class T>
auto pixelAt(const T* row, int x) {
    if constexpr (std::is_same_v<T, float4>)
        return lanesOf(row[x]);
    else
        return row[x];
}
template <class T, class V>
void storePixelAt(T* row, int x, const V& value) {
    if constexpr (std::is_same_v<T, float4>)
        storeLanes(row + x, value);
    else
        gpu::storeAt(row, static_cast<size_t>(x), value);
}

/// Outputs x = 1, 2, … of tentRow four at a time while x + 3 < `end` (all four
/// inside the rows); returns the first x left. Each is summed as tent and
/// tent2D sum it, written out here for vectors of four pixels.
[[gnu::always_inline]] inline int tentQuads(const float4* above, const float4* centre, const float4* below, int end,
                                            float4* out) {
    int x = 1;
    for (; x + 3 < end; x += 4) {
        const float4* rows[3] = {above, centre, below};
        QuadLanes tents[3];
        for (int r = 0; r < 3; ++r) {
            // Columns 2x … 2x + 7 and 2x − 1 … 2x + 6.
            QuadLanes from2x[2], from2xLess1[2];
            for (int h = 0; h < 2; ++h) {
                loadQuad(from2x[h], rows[r] + 2 * x + 4 * h);
                loadQuad(from2xLess1[h], rows[r] + 2 * x - 1 + 4 * h);
            }
            // Columns 2(x + i) − 1, 2(x + i) and 2(x + i) + 1 for i = 0 … 3:
            // every other pixel of the eight.
            const QuadLanes left = __builtin_shufflevector(from2xLess1[0], from2xLess1[1], 0, 1, 2, 3, 8, 9, 10, 11, 16,
                                                           17, 18, 19, 24, 25, 26, 27);
            const QuadLanes middle =
                __builtin_shufflevector(from2x[0], from2x[1], 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
            const QuadLanes right = __builtin_shufflevector(from2x[0], from2x[1], 4, 5, 6, 7, 12, 13, 14, 15, 20, 21,
                                                            22, 23, 28, 29, 30, 31);
            tents[r] = left + middle * 2.f + right;
        }
        storeQuad(out + x, (tents[0] + tents[1] * 2.f + tents[2]) * 0.0625f);
    }
    return x;
}

/// out[x] = the tent around column 2x of the rows above, at and below (each
/// `width` pixels), edge-clamped, for x in [0, count).
template <class T>
TESSALINE_CPU_DISPATCHED void tentRow(const T* above, const T* centre, const T* below, int width, int count, T* out) {
    const auto columnTent = [&](int left, int c, int right) {
        return tent2D(tent(pixelAt(above, left), pixelAt(above, c), pixelAt(above, right)),
                      tent(pixelAt(centre, left), pixelAt(centre, c), pixelAt(centre, right)),
                      tent(pixelAt(below, left), pixelAt(below, c), pixelAt(below, right)));
    };
    const auto clamped = [&](int x) {
        const int c = 2 * x;
        return columnTent(c > 0 ? c - 1 : 0, c, c + 1 < width ? c + 1 : width - 1);
    };
    // Columns 2x − 1 and 2x + 1 lie inside the rows for x from 1 to (width − 2) / 2.
    const int interiorEnd = std::min(count, (width - 2) / 2 + 1);
    if (count > 0) storePixelAt(out, 0, clamped(0));
    int x = 1;
    if constexpr (std::is_same_v<T, float4>) x = tentQuads(above, centre, below, interiorEnd, out);
    for (; x < interiorEnd; ++x) storePixelAt(out, x, columnTent(2 * x - 1, 2 * x, 2 * x + 1));
    for (int x = std::max(interiorEnd, 1); x < count; ++x) storePixelAt(out, x, clamped(x));
}

/// Source columns x = 0, 1, … of upsampleRow (four-channel rows) four at a
/// time while x + 3 < `pairs`; returns the first x left. The values are
/// UpsampledQuad's halfway and centre, written out here for vectors of four
/// pixels, with the fourth channel 1.
[[gnu::always_inline]] inline int upsampleQuads(const float4* s0, const float4* s1, bool lower, int pairs,
                                                float4* out) {
    const QuadLanes ones = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int x = 0;
    for (; x + 3 < pairs; x += 4) {
        QuadLanes a, b, c, d;
        loadQuad(a, s0 + x);
        loadQuad(b, s0 + x + 1);
        QuadLanes even = a, odd = (a + b) * 0.5f;
        if (lower) {
            loadQuad(c, s1 + x);
            loadQuad(d, s1 + x + 1);
            even = (a + c) * 0.5f;
            odd = (a + b + c + d) * 0.25f;
        }
        // Every fourth channel 1, then destination columns 2x … 2x + 7: the
        // even and odd values in turn.
        even = __builtin_shufflevector(even, ones, 0, 1, 2, 19, 4, 5, 6, 23, 8, 9, 10, 27, 12, 13, 14, 31);
        odd = __builtin_shufflevector(odd, ones, 0, 1, 2, 19, 4, 5, 6, 23, 8, 9, 10, 27, 12, 13, 14, 31);
        storeQuad(out + 2 * x,
                  __builtin_shufflevector(even, odd, 0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23));
        storeQuad(out + 2 * x + 4,
                  __builtin_shufflevector(even, odd, 8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31));
    }
    return x;
}

/// A destination row of the double-resolution step from source rows s0 (its
/// source row) and s1 (the one below, clamped): the upper values (a, right) on
/// an even row, the lower ones (below, diagonal) on an odd row or the row of
/// the odd remainder.
template <class T>
TESSALINE_CPU_DISPATCHED void upsampleRow(const T* s0, const T* s1, bool lower, int sourceWidth, int width, T* out) {
    // Destination columns 2x and 2x + 1 from source columns x and x + 1.
    const int pairs = std::min(sourceWidth - 1, width / 2);
    if constexpr (std::is_same_v<T, float4>) {
        // A pixel per vector (the quad's values, then its fourth-channel rule).
        using Quad = UpsampledQuad<float4>;
        const auto opaque = [](PixelLanes v) {
            v[3] = 1.f;
            return v;
        };
        int x = upsampleQuads(s0, s1, lower, pairs, out);
        for (; x < pairs; ++x) {
            const PixelLanes a = lanesOf(s0[x]), b = lanesOf(s0[x + 1]), c = lanesOf(s1[x]), d = lanesOf(s1[x + 1]);
            storeLanes(out + 2 * x, opaque(lower ? Quad::halfway(a, c) : a));
            storeLanes(out + 2 * x + 1, opaque(lower ? Quad::centre(a, b, c, d) : Quad::halfway(a, b)));
        }
    } else {
        for (int x = 0; x < pairs; ++x) {
            const UpsampledQuad<T> q = UpsampledQuad<T>::of(s0[x], s0[x + 1], s1[x], s1[x + 1]);
            gpu::storeAt(out, static_cast<size_t>(2 * x), lower ? q.below : q.a);
            gpu::storeAt(out, static_cast<size_t>(2 * x + 1), lower ? q.diagonal : q.right);
        }
    }
    // The last source column, its right neighbour clamped to itself, fills the
    // rest, the odd remainder with its right values.
    const int last = sourceWidth - 1;
    const UpsampledQuad<T> q = UpsampledQuad<T>::of(s0[last], s0[last], s1[last], s1[last]);
    for (int x = 2 * pairs; x < width; ++x)
        gpu::storeAt(out, static_cast<size_t>(x),
                     x == 2 * last ? (lower ? q.below : q.a) : (lower ? q.diagonal : q.right));
}

} // namespace PAVO::gaussian_cpu

namespace PAVO {

template <class T, class Read, class Write>
void runGaussianPasses(gpu::Stream stream, const Read& read, const TexSurf& intermediate, const Write& write,
                       const GaussianTaps& taps) {
    requireGaussianGrid(read.width(), read.height());
    // The intermediate holds packed rows of the carried pixels (no larger than T).
    auto* const carried = reinterpret_cast<gaussian_cpu::Carried<T>*>(intermediate.surface<T>().handle);
    gpu::launchWork(stream, [read, carried, write, taps] {
        const gaussian_cpu::NearWeights near(taps);
        gaussian_cpu::horizontalPass<T>(read, carried, taps, near);
        gaussian_cpu::verticalPass<T>(carried, write, taps, near);
    });
}

template <class T, class Read>
void runHalfResDown(gpu::Stream stream, const Read& read, const gpu::Surface<T>& destination) {
    gpu::launchWork(stream, [read, destination] {
        const int width = read.width(), height = read.height();
        gpu::cpu::parallelRows(destination.height, [&](int begin, int end) {
            // Output row y reads source rows 2y − 1, 2y and 2y + 1 (clamped); the
            // last is the first of the next output row. Made rows take turns in three slots.
            T* made = gaussian_cpu::threadMemory<T, gaussian_cpu::Use::StepRows>(3 * static_cast<size_t>(width));
            T* slots[3] = {made, made + width, made + 2 * static_cast<size_t>(width)};
            const auto take = [&](int y, T* slot) {
                return gaussian_cpu::rowOf(read, std::clamp(y, 0, height - 1), slot);
            };
            const T* below = take(2 * begin - 1, slots[0]);
            for (int y = begin; y < end; ++y) {
                const T* above = below;
                const T* centre = take(2 * y, slots[1]);
                below = take(2 * y + 1, slots[2]);
                // The slot of the new `above` stays; the other two are free again.
                std::swap(slots[0], slots[2]);
                gaussian_cpu::tentRow(above, centre, below, width, destination.width,
                                      destination.handle + static_cast<size_t>(y) * destination.width);
            }
        });
    });
}

template <class T, class Write>
void runHalfResUp(gpu::Stream stream, const gpu::Texture<T>& source, const Write& write) {
    gpu::launchWork(stream, [source, write] {
        const int width = write.width(), height = write.height();
        // A plain write takes the rows straight into its image; a fused one
        // through a row of the thread.
        constexpr bool kPlainWrite = std::is_same_v<Write, PixelWrite<T>>;
        gpu::cpu::parallelRows(height, [&](int begin, int end) {
            T* const row = kPlainWrite
                               ? nullptr
                               : gaussian_cpu::threadMemory<T, gaussian_cpu::Use::StepRows>(static_cast<size_t>(width));
            for (int y = begin; y < end; ++y) {
                // Rows 2s and 2s + 1 come from source row s; a last odd row from the last source row.
                const int s = std::min(y / 2, source.height - 1);
                const bool lower = y % 2 == 1 || y >= 2 * source.height;
                const T* s0 = source.handle + static_cast<size_t>(s) * source.width;
                const T* s1 = source.handle + static_cast<size_t>(std::min(s + 1, source.height - 1)) * source.width;
                if constexpr (kPlainWrite) {
                    const gpu::Surface<T>& image = write.image;
                    gaussian_cpu::upsampleRow(s0, s1, lower, source.width, width,
                                              image.handle + static_cast<size_t>(y) * image.width);
                } else {
                    gaussian_cpu::upsampleRow(s0, s1, lower, source.width, width, row);
                    gaussian_cpu::storeRun(gaussian_cpu::WriteStore<T, Write>{write, 0, y}, width, row);
                }
            }
        });
    });
}

} // namespace PAVO
