#pragma once
// What the CPU runtime's Gaussian passes and steps work with besides their
// loops: the pixels they carry (red, green and blue of a four-channel pixel),
// the tap weights of a blur, memory of the thread kept between passes, and
// the stores that hand finished pixels on (a run of the thread, an image's
// row, a blur's fused write), the far taps and normalisation on the way.
// The loops that take a fused read or write are built for each CPU variant of
// the runtime (CpuRuntime.h), chosen when the library is loaded.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/CPU/Launch_CPU.h"
#include "common/GPU/Filters/GaussianKernels.h"

#include <math.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace PAVO::gaussian_cpu {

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

} // namespace PAVO::gaussian_cpu
