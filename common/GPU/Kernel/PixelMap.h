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

#include "common/GPU/Kernel/Device.h"

#include <type_traits>

namespace PAVO::gpu {

/// The second input of a map that has only one.
struct NoInput {};

/// A map of images: output(x, y) = map(x, y, values..., first(x, y)[,
/// second(x, y)]), with `Values` values handed to it before the images' pixels
/// (none for a kernel, one for a blur's write). `Map` has `float4
/// operator()(int x, int y, const float4&...) const`; the inputs have `read(x,
/// y)` and the output `write(x, y, value)`. The output may be one of the
/// inputs: each pixel is read before it is written.
template <int Values, class Map, class Output, class First, class Second>
struct ImageMap {
    Map map;
    Output output;
    First first;
    Second second;

    /// The pixels the map takes: the values, then one per input image.
    static constexpr int kInputs = Values + (std::is_same_v<Second, NoInput> ? 1 : 2);

    /// The map of pixel (x, y) given all its pixels.
    TESSALINE_DEVICE float4 apply(int x, int y, const float4 (&in)[kInputs]) const {
        if constexpr (kInputs == 1)
            return map(x, y, in[0]);
        else if constexpr (kInputs == 2)
            return map(x, y, in[0], in[1]);
        else
            return map(x, y, in[0], in[1], in[2]);
    }
    /// Pixel (x, y) made from `values` and the inputs' pixels.
    template <class... Value>
    TESSALINE_DEVICE void operator()(int x, int y, const Value&... values) const {
        static_assert(sizeof...(Value) == Values);
        if constexpr (std::is_same_v<Second, NoInput>) {
            const float4 in[kInputs] = {values..., first.read(x, y)};
            output.write(x, y, apply(x, y, in));
        } else {
            const float4 in[kInputs] = {values..., first.read(x, y), second.read(x, y)};
            output.write(x, y, apply(x, y, in));
        }
    }
    TESSALINE_HD int width() const { return output.width; }
    TESSALINE_HD int height() const { return output.height; }
};

/// A map launched as a kernel over the output: output(x, y) = map(x, y,
/// first(x, y)[, second(x, y)]).
template <class Map, class Output, class First, class Second = NoInput>
using PixelMap = ImageMap<0, Map, Output, First, Second>;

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
/// output(x, y) = map(x, y, value, first(x, y)[, second(x, y)]).
template <class Map, class Output, class First, class Second = NoInput>
using MapWrite = ImageMap<1, Map, Output, First, Second>;

} // namespace PAVO::gpu
