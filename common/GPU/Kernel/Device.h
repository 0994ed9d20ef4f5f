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

/// Read access to an image as a texture: whole texels, edge-clamped (point
/// sampling at unnormalised coordinates). A texture does not see what the
/// same launch writes through the image's surface.
template <class T>
struct Texture {
    TextureHandle<T> handle;
    int width, height;

    /// The texel (x, y); coordinates beyond the edge read the edge.
    TESSALINE_DEVICE T texel(int x, int y) const {
        return fetchTexel<T>(handle, clampIndex(x, width), clampIndex(y, height), width, height);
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
