#pragma once
// Kernels that make each pixel of an output image from the same pixel of one
// or two input images: output(x, y) = map(x, y, first(x, y)[, second(x, y)]),
// all images of float4 pixels; and blurs' writes that make each pixel from the
// value handed to them and the same pixel of one or two images. On CUDA they
// are per-pixel work like any other; the CPU runtime runs a row sixteen pixels
// at a time, turning the pixels into planes of channels and back with
// whole-vector shuffles, so that a long map is vectorised with whole-vector
// loads and stores (left to itself, the compiler stores such a map's results a
// float at a time).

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

    /// The pixels the map takes: one per input.
    static constexpr int kInputs = std::is_same_v<Second, NoInput> ? 1 : 2;

    /// The map of pixel (x, y) given its input pixels.
    TESSALINE_DEVICE float4 apply(int x, int y, const float4 (&in)[kInputs]) const {
        if constexpr (kInputs == 1)
            return map(x, y, in[0]);
        else
            return map(x, y, in[0], in[1]);
    }
    TESSALINE_DEVICE void operator()(int x, int y) const {
        if constexpr (kInputs == 1)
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

/// A blur's write (GaussianKernels.h) that is a map of the value handed to it:
/// output(x, y) = map(x, y, value, first(x, y)[, second(x, y)]), `Map` as for
/// PixelMap with the value before the images' pixels. The output may be one of
/// the inputs: each pixel is read before it is written.
template <class Map, class Output, class First, class Second = NoInput>
struct MapWrite {
    Map map;
    Output output;
    First first;
    Second second;

    /// The pixels the map takes: the value, then one per image.
    static constexpr int kInputs = std::is_same_v<Second, NoInput> ? 2 : 3;

    TESSALINE_DEVICE float4 apply(int x, int y, const float4 (&in)[kInputs]) const {
        if constexpr (kInputs == 2)
            return map(x, y, in[0], in[1]);
        else
            return map(x, y, in[0], in[1], in[2]);
    }
    TESSALINE_DEVICE void operator()(int x, int y, const float4& value) const {
        if constexpr (kInputs == 2)
            output.write(x, y, map(x, y, value, first.read(x, y)));
        else
            output.write(x, y, map(x, y, value, first.read(x, y), second.read(x, y)));
    }
    TESSALINE_HD int width() const { return output.width; }
    TESSALINE_HD int height() const { return output.height; }
};

} // namespace PAVO::gpu
