#pragma once
// The CUDA back end's device types: images are CUDA arrays read through
// texture objects (point sampling, unnormalised coordinates) and read or
// written through surface objects, which fault outside the image.

#include <cuda_runtime.h>

#include <cstddef>

#define TESSALINE_HD __host__ __device__ inline
#define TESSALINE_DEVICE __device__ inline

namespace PAVO::gpu {

using Stream = cudaStream_t;
using Event = cudaEvent_t;

template <class T>
using TextureHandle = cudaTextureObject_t;
template <class T>
using SurfaceHandle = cudaSurfaceObject_t;

namespace detail {
TESSALINE_HD size_t pixelIndex(int x, int y, int width, int) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}
} // namespace detail

/// Pixel `index` of packed pixels.
template <class T>
TESSALINE_HD void storeAt(T* pixels, size_t index, const T& value) {
    pixels[index] = value;
}

// Defined for device code only; host compilers see the declarations.
template <class T>
__device__ T fetchTexel(TextureHandle<T> image, int x, int y, int width, int height);
template <class T>
__device__ T loadPixel(SurfaceHandle<T> image, int x, int y, int width, int height);
template <class T>
__device__ void storePixel(SurfaceHandle<T> image, int x, int y, int width, int height, const T& value);

#if defined(__CUDACC__)
template <class T>
__device__ inline T fetchTexel(TextureHandle<T> image, int x, int y, int, int) {
    return tex2D<T>(image, x + 0.5f, y + 0.5f);
}
template <class T>
__device__ inline T loadPixel(SurfaceHandle<T> image, int x, int y, int, int) {
    return surf2Dread<T>(image, x * static_cast<int>(sizeof(T)), y);
}
template <class T>
__device__ inline void storePixel(SurfaceHandle<T> image, int x, int y, int, int, const T& value) {
    surf2Dwrite(value, image, x * static_cast<int>(sizeof(T)), y);
}
#endif

} // namespace PAVO::gpu
