#pragma once
// The CPU runtime's device types: images live in host memory and kernels are
// plain inline functions run over rows by the runtime's thread pool. Strict
// builds (Debug and sanitizer builds) check every image access against the
// image's size, where a GPU would fault, and stop a launch that reads through
// a texture what it wrote through the surface, which a GPU may not see.

#include <cstddef>
#include <math.h>

#define TESSALINE_HD inline __attribute__((always_inline))
#define TESSALINE_DEVICE inline __attribute__((always_inline))

struct float2 {
    float x, y;
};
struct float4 {
    float x, y, z, w;
};
inline float2 make_float2(float x, float y) { return {x, y}; }
inline float4 make_float4(float x, float y, float z, float w) { return {x, y, z, w}; }

namespace PAVO::gpu {

/// A stream of the CPU runtime (null: the default stream), and an event on one.
using Stream = void*;
using Event = void*;

/// What kernels hold of an image: its pixels, rows packed.
template <class T>
using TextureHandle = const T*;
template <class T>
using SurfaceHandle = T*;

namespace detail {
/// Reports an access outside an image and stops the process (strict builds).
[[noreturn]] void accessOutside(int x, int y, int width, int height);

TESSALINE_HD size_t pixelIndex(int x, int y, int width, [[maybe_unused]] int height) {
#if defined(TESSALINE_STRICT_GPU)
    if (x < 0 || y < 0 || x >= width || y >= height) accessOutside(x, y, width, height);
#endif
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

#if defined(TESSALINE_STRICT_GPU)
/// Strict builds: a launch wrote pixel `index` of the GPU image whose pixels
/// start at `pixels` through its surface.
void noteSurfaceWrite(const void* pixels, size_t index);
/// Strict builds: stops the process when a launch reads through a texture a
/// pixel it wrote through the surface: a GPU's texture may still give the
/// value from before the launch.
void checkTextureRead(const void* pixels, size_t index, int x, int y);
#endif
} // namespace detail

namespace detail {
// Pixels are stored a component at a time: the compiler vectorises a row loop
// that stores one value in two images this way, not with whole-struct copies.
TESSALINE_HD void storeComponents(float& to, float value) { to = value; }
TESSALINE_HD void storeComponents(float2& to, const float2& value) {
    to.x = value.x;
    to.y = value.y;
}
TESSALINE_HD void storeComponents(float4& to, const float4& value) {
    to.x = value.x;
    to.y = value.y;
    to.z = value.z;
    to.w = value.w;
}
} // namespace detail

/// Pixel `index` of packed pixels.
template <class T>
TESSALINE_HD void storeAt(T* pixels, size_t index, const T& value) {
    detail::storeComponents(pixels[index], value);
}

template <class T>
TESSALINE_HD T fetchTexel(TextureHandle<T> image, int x, int y, int width, int height) {
    const size_t index = detail::pixelIndex(x, y, width, height);
#if defined(TESSALINE_STRICT_GPU)
    detail::checkTextureRead(image, index, x, y);
#endif
    return image[index];
}
template <class T>
TESSALINE_HD T loadPixel(SurfaceHandle<T> image, int x, int y, int width, int height) {
    return image[detail::pixelIndex(x, y, width, height)];
}
template <class T>
TESSALINE_HD void storePixel(SurfaceHandle<T> image, int x, int y, int width, int height, const T& value) {
    const size_t index = detail::pixelIndex(x, y, width, height);
#if defined(TESSALINE_STRICT_GPU)
    detail::noteSurfaceWrite(image, index);
#endif
    storeAt(image, index, value);
}

} // namespace PAVO::gpu
