#pragma once
// What kernel code sees of the device, whichever back end runs it: the
// TESSALINE_HD marker for functions shared by host and device code, the vector
// types, and texture and surface views of GPU images. Kernel headers include
// only this file; they use no std containers, exceptions, virtual calls or
// allocation.

#if defined(TESSALINE_GPU_BACKEND_CUDA)
#include "common/GPU/Kernel/DeviceTypes_Cuda.h"
#else
#include "common/GPU/Kernel/DeviceTypes_CPU.h"
#endif

#include "common/GPU/Kernel/VectorMath.h"

#include <math.h>

namespace PAVO::gpu {

TESSALINE_HD int clampIndex(int i, int size) { return i < 0 ? 0 : (i >= size ? size - 1 : i); }

/// Read access to an image as a texture: edge-clamped texels and linear
/// filtering. Filtering is done here in float on every back end (not by a
/// texture unit with its coarse weights), so both back ends agree within
/// rounding.
template <class T>
struct Texture {
    TextureHandle<T> handle;
    int width, height;

    /// The texel (x, y); coordinates beyond the edge read the edge.
    TESSALINE_DEVICE T texel(int x, int y) const {
        return fetchTexel<T>(handle, clampIndex(x, width), clampIndex(y, height), width, height);
    }
    /// Linear filtering at normalized (u, v): texel centres return the texel.
    TESSALINE_DEVICE T sample(float u, float v) const {
        const float fx = u * width - 0.5f, fy = v * height - 0.5f;
        const float x0 = floorf(fx), y0 = floorf(fy);
        const float ax = fx - x0, ay = fy - y0;
        const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
        const T top = texel(ix, iy) + (texel(ix + 1, iy) - texel(ix, iy)) * ax;
        const T bottom = texel(ix, iy + 1) + (texel(ix + 1, iy + 1) - texel(ix, iy + 1)) * ax;
        return top + (bottom - top) * ay;
    }
};

/// Read and write access to an image at whole pixels inside it.
template <class T>
struct Surface {
    SurfaceHandle<T> handle;
    int width, height;

    TESSALINE_DEVICE T read(int x, int y) const { return loadPixel<T>(handle, x, y, width, height); }
    TESSALINE_DEVICE void write(int x, int y, const T& value) const {
        storePixel<T>(handle, x, y, width, height, value);
    }
};

/// An image the host hands over as packed rows (pixel (x, y) at y × width + x):
/// host memory on the CPU runtime, device memory on CUDA. `T` is const for a
/// read-only image.
template <class T>
struct PackedImage {
    T* pixels;
    int width, height;

    TESSALINE_HD T read(int x, int y) const { return pixels[detail::pixelIndex(x, y, width, height)]; }
    TESSALINE_HD void write(int x, int y, const T& value) const {
        storeAt(pixels, detail::pixelIndex(x, y, width, height), value);
    }
};

} // namespace PAVO::gpu
