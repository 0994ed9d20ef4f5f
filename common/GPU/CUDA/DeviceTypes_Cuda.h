#pragma once
// The CUDA back end's device types: images are CUDA arrays read through
// texture objects and read or written through surface objects.

#include <cuda_runtime.h>

#define TESSALINE_HD __host__ __device__ inline
#define TESSALINE_DEVICE __device__ inline

namespace PAVO::gpu {

using Stream = cudaStream_t;

template <class T>
struct Texture {
    cudaTextureObject_t texture;
    int width, height;

#if defined(__CUDACC__)
    /// The texel (x, y), read at its centre; beyond the edge the edge is read.
    __device__ T texel(int x, int y) const {
        return tex2D<T>(texture, (x + 0.5f) / width, (y + 0.5f) / height);
    }
    /// Hardware linear filtering at normalized (u, v).
    __device__ T sample(float u, float v) const { return tex2D<T>(texture, u, v); }
#endif
};

template <class T>
struct Surface {
    cudaSurfaceObject_t surface;
    int width, height;

#if defined(__CUDACC__)
    __device__ T read(int x, int y) const { return surf2Dread<T>(surface, x * static_cast<int>(sizeof(T)), y); }
    __device__ void write(int x, int y, const T& value) const {
        surf2Dwrite(value, surface, x * static_cast<int>(sizeof(T)), y);
    }
#endif
};

} // namespace PAVO::gpu
