#pragma once
// The CPU runtime's device types: images live in host memory and kernels are
// plain inline functions run over rows by the runtime's thread pool.

#include <cmath>

#define TESSALINE_HD inline
#define TESSALINE_DEVICE inline

struct float2 {
    float x, y;
};
struct float4 {
    float x, y, z, w;
};
inline float2 make_float2(float x, float y) { return {x, y}; }
inline float4 make_float4(float x, float y, float z, float w) { return {x, y, z, w}; }

namespace PAVO::gpu {

/// The host's stream; the CPU runtime runs every launch at once.
using Stream = void*;

namespace detail {
TESSALINE_HD int clampIndex(int i, int size) { return i < 0 ? 0 : (i >= size ? size - 1 : i); }
template <class T>
TESSALINE_HD T mix(const T& a, const T& b, float t);
template <>
TESSALINE_HD float mix(const float& a, const float& b, float t) {
    return a + (b - a) * t;
}
template <>
TESSALINE_HD float2 mix(const float2& a, const float2& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}
template <>
TESSALINE_HD float4 mix(const float4& a, const float4& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}
} // namespace detail

/// Read access to an image as a texture: edge-clamped texels and linear
/// filtering at normalized coordinates, as the GPU's texture unit gives them.
template <class T>
struct Texture {
    const T* data;
    int width, height;

    /// The texel (x, y); coordinates beyond the edge read the edge.
    TESSALINE_HD T texel(int x, int y) const {
        return data[detail::clampIndex(y, height) * width + detail::clampIndex(x, width)];
    }
    /// Linear filtering at normalized (u, v): texel centres return the texel.
    TESSALINE_HD T sample(float u, float v) const {
        const float fx = u * width - 0.5f, fy = v * height - 0.5f;
        const float x0 = std::floor(fx), y0 = std::floor(fy);
        const float ax = fx - x0, ay = fy - y0;
        const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
        const T top = detail::mix(texel(ix, iy), texel(ix + 1, iy), ax);
        const T bottom = detail::mix(texel(ix, iy + 1), texel(ix + 1, iy + 1), ax);
        return detail::mix(top, bottom, ay);
    }
};

/// Read and write access to an image at whole pixels.
template <class T>
struct Surface {
    T* data;
    int width, height;

    TESSALINE_HD T read(int x, int y) const { return data[y * width + x]; }
    TESSALINE_HD void write(int x, int y, const T& value) const { data[y * width + x] = value; }
};

} // namespace PAVO::gpu
