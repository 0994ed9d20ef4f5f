#pragma once
// Kernels that make each pixel of an output image from the same pixel of one
// or two input images: output(x, y) = map(x, y, first(x, y)[, second(x, y)]),
// all images of float4 pixels. On CUDA they are per-pixel grids like any other
// kernel; the CPU runtime runs a row sixteen pixels at a time, turning the
// pixels into planes of channels and back with whole-vector shuffles, so that
// a long map is vectorised with whole-vector loads and stores (left to itself,
// the compiler stores such a map's results a float at a time).

#include "common/GPU/Device.h"

#include <type_traits>

namespace PAVO::gpu {

/// The second input of a map that has only one.
struct NoInput {};

/// A map launched as a kernel: `Map` has `float4 operator()(int x, int y,
/// const float4& first[, const float4& second]) const`; the inputs have
/// `read(x, y)` and the output `write(x, y, value)`.
template <class Map, class Output, class First, class Second = NoInput>
struct PixelMap {
    Map map;
    Output output;
    First first;
    Second second;

    /// The map of pixel (x, y) given its input pixels (`b` unused with one input).
    TESSALINE_DEVICE float4 apply(int x, int y, const float4& a, [[maybe_unused]] const float4& b) const {
        if constexpr (std::is_same_v<Second, NoInput>)
            return map(x, y, a);
        else
            return map(x, y, a, b);
    }
    TESSALINE_DEVICE void operator()(int x, int y) const {
        if constexpr (std::is_same_v<Second, NoInput>)
            output.write(x, y, map(x, y, first.read(x, y)));
        else
            output.write(x, y, map(x, y, first.read(x, y), second.read(x, y)));
    }
};

template <class Map, class Output, class First>
PixelMap<Map, Output, First> pixelMap(const Map& map, const Output& output, const First& first) {
    return {map, output, first, {}};
}
template <class Map, class Output, class First, class Second>
PixelMap<Map, Output, First, Second> pixelMap(const Map& map, const Output& output, const First& first,
                                              const Second& second) {
    return {map, output, first, second};
}

} // namespace PAVO::gpu
