#pragma once
// Kernel grids on the CPU runtime: the kernel functor runs for every pixel,
// row by row, on the runtime's threads, in order with its stream's other work.
// The loop over a row is built for the baseline x86-64, x86-64-v3 (AVX2, FMA)
// and x86-64-v4 (AVX-512), chosen once when the library is loaded; kernels
// written branch-free vectorise across the pixels of a row.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/Hosted/DeviceState.h"
#include "common/GPU/Kernel/Device.h"
#include "common/GPU/Kernel/PixelMap.h"
#include "common/GPU/Runtime.h"

#include <array>
#include <cstring>
#include <utility>

namespace PAVO::gpu {

namespace detail {
template <class Kernel>
TESSALINE_CPU_DISPATCHED void runRowsOneByOne(const Kernel& kernel, int width, int begin, int end) {
    // A copy of its own: the kernel's values (scale factors, image pointers)
    // then cannot alias the pixels it writes, so they stay in registers.
    const Kernel local = kernel;
    for (int y = begin; y < end; ++y)
        for (int x = 0; x < width; ++x) local(x, y);
}
template <class Kernel>
void runRows(const Kernel& kernel, int width, int begin, int end) {
    runRowsOneByOne(kernel, width, begin, end);
}

/// Sixteen pixels of a row as planes of their channels.
struct PixelPlanes {
    static constexpr int kPixels = 16;
    alignas(64) float x[kPixels], y[kPixels], z[kPixels], w[kPixels];

    float4 pixel(int i) const { return make_float4(x[i], y[i], z[i], w[i]); }
    void set(int i, const float4& p) {
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
        w[i] = p.w;
    }
};

/// Sixteen floats as one vector (GCC and Clang vector extension).
using Lanes16 = float __attribute__((vector_size(64)));

/// The indices of a two-vector shuffle.
template <int... Index>
struct Shuffle {};

/// Four vectors of sixteen floats from `in` to `out` through two rounds of
/// two-vector shuffles: (in0, in1) and (in2, in3) by the first pair of
/// shuffles into (a, b) and (c, d), then (a, c) and (b, d) by the second pair.
template <int... A, int... B, int... C, int... D>
[[gnu::always_inline]] inline void shuffleTwice(const float* const (&in)[4], float* const (&out)[4], Shuffle<A...>,
                                                Shuffle<B...>, Shuffle<C...>, Shuffle<D...>) {
    Lanes16 v[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&v[k], in[k], sizeof v[k]);
    const Lanes16 a = __builtin_shufflevector(v[0], v[1], A...), b = __builtin_shufflevector(v[0], v[1], B...);
    const Lanes16 c = __builtin_shufflevector(v[2], v[3], A...), d = __builtin_shufflevector(v[2], v[3], B...);
    const Lanes16 result[4] = {__builtin_shufflevector(a, c, C...), __builtin_shufflevector(a, c, D...),
                               __builtin_shufflevector(b, d, C...), __builtin_shufflevector(b, d, D...)};
    for (int k = 0; k < 4; ++k) std::memcpy(out[k], &result[k], sizeof result[k]);
}

/// The sixteen pixels at `pixels` (x, y, z, w each) into planes: x and y, and
/// z and w, of each eight pixels gathered, then the eights joined.
[[gnu::always_inline]] inline void toPlanes(const float* pixels, PixelPlanes& planes) {
    shuffleTwice({pixels, pixels + 16, pixels + 32, pixels + 48}, {planes.x, planes.y, planes.z, planes.w},
                 Shuffle<0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29>{},
                 Shuffle<2, 6, 10, 14, 18, 22, 26, 30, 3, 7, 11, 15, 19, 23, 27, 31>{},
                 Shuffle<0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23>{},
                 Shuffle<8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31>{});
}

/// The planes back into sixteen pixels at `pixels`: x with y and z with w
/// interleaved, then the pairs.
[[gnu::always_inline]] inline void fromPlanes(const PixelPlanes& planes, float* pixels) {
    shuffleTwice({planes.x, planes.y, planes.z, planes.w}, {pixels, pixels + 16, pixels + 32, pixels + 48},
                 Shuffle<0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23>{},
                 Shuffle<8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31>{},
                 Shuffle<0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22, 23>{},
                 Shuffle<8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15, 30, 31>{});
}

/// Row y of an image held as packed rows, as floats.
template <class T>
auto rowFloats(const PackedImage<T>& image, int y) {
    using Float = std::conditional_t<std::is_const_v<T>, const float, float>;
    return reinterpret_cast<Float*>(image.pixels + static_cast<size_t>(y) * static_cast<size_t>(image.width));
}
template <class T>
float* rowFloats(const Surface<T>& image, int y) {
    return reinterpret_cast<float*>(image.handle + static_cast<size_t>(y) * static_cast<size_t>(image.width));
}

/// Images whose rows the map's row loop reads and writes directly.
template <class Image>
concept PackedRows = requires(const Image& image) {
    rowFloats(image, 0);
};

/// Pixels x0 .. x0 + count − 1 of row y of `map` (a PixelMap or a MapWrite)
/// into `output`: input k's pixels from `inputs[k]` (floats of pixel x0 on),
/// sixteen pixels at a time through planes, the rest one at a time. Each
/// pixel's inputs are read before it is written, so the output may be an input.
template <class Map>
[[gnu::always_inline]] inline void mapSpan(const Map& map, int x0, int y, int count,
                                           const std::array<const float*, Map::kInputs>& inputs, float* output) {
    constexpr int kInputs = Map::kInputs, kPixels = PixelPlanes::kPixels;
    const int chunked = count - count % kPixels;
    for (int c = 0; c < chunked; c += kPixels) {
        PixelPlanes in[kInputs], result;
        for (int k = 0; k < kInputs; ++k) toPlanes(inputs[k] + 4 * c, in[k]);
        for (int i = 0; i < kPixels; ++i) {
            float4 pixels[kInputs];
            for (int k = 0; k < kInputs; ++k) pixels[k] = in[k].pixel(i);
            result.set(i, map.apply(x0 + c + i, y, pixels));
        }
        fromPlanes(result, output + 4 * c);
    }
    for (int i = chunked; i < count; ++i) {
        float4 pixels[kInputs];
        for (int k = 0; k < kInputs; ++k) std::memcpy(&pixels[k], inputs[k] + 4 * i, sizeof pixels[k]);
        const float4 value = map.apply(x0 + i, y, pixels);
        std::memcpy(output + 4 * i, &value, sizeof value);
    }
}

/// A pixel map's rows, through mapSpan.
template <class Map, class Output, class First, class Second>
TESSALINE_CPU_DISPATCHED void runMapRows(const PixelMap<Map, Output, First, Second>& kernel, int width, int begin,
                                         int end) {
    using Kernel = PixelMap<Map, Output, First, Second>;
    const Kernel local = kernel;
    for (int y = begin; y < end; ++y) {
        std::array<const float*, Kernel::kInputs> inputs{rowFloats(local.first, y)};
        if constexpr (Kernel::kInputs == 2) inputs[1] = rowFloats(local.second, y);
        mapSpan(local, 0, y, width, inputs, rowFloats(local.output, y));
    }
}

template <class Map, class Output, class First, class Second>
void runRows(const PixelMap<Map, Output, First, Second>& kernel, int width, int begin, int end) {
    if constexpr (PackedRows<Output> && PackedRows<First> && (std::is_same_v<Second, NoInput> || PackedRows<Second>))
        runMapRows(kernel, width, begin, end);
    else
        runRowsOneByOne(kernel, width, begin, end);
}

} // namespace detail

/// Queues `work`, a launch that runs loops of its own on the runtime's threads
/// (the passes of the filters), on `stream`: the views it holds were taken when
/// it was queued, and it runs in order with the stream's other work.
template <class Work>
void runWork(Stream stream, Work&& work) {
    if (const int failure = hosted::takeLaunchFailure(); failure != kSuccess) {
        hosted::record(failure);
        return;
    }
    cpu::enqueue(stream, std::forward<Work>(work));
}

/// Queues the grid on `stream` as CUDA would accept it: taller grids than a
/// GPU launches fail with its configuration error and run nothing.
template <class Kernel>
void runGrid(Stream stream, int width, int height, const Kernel& kernel) {
    if (height > cpu::kMaxLaunchRows) {
        hosted::record(kErrorInvalidConfiguration);
        return;
    }
    runWork(stream, [kernel, width, height] {
        cpu::parallelRows(height, [&](int begin, int end) { detail::runRows(kernel, width, begin, end); });
    });
}

} // namespace PAVO::gpu
