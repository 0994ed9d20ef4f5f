#pragma once

#include "common/GPU/Kernel/Device.h"

namespace PAVO {

/// One GPU image of 1, 2 or 4 float channels, readable as a texture (point
/// sampling at whole texels, unnormalised coordinates, edge clamp) and
/// readable and writable as a surface. A fresh image holds no defined values.
/// Allocation failures throw CudaMemoryException.
class TexSurf {
public:
    TexSurf(int device, int width, int height, int channels);
    ~TexSurf();
    TexSurf(const TexSurf&) = delete;
    TexSurf& operator=(const TexSurf&) = delete;

    /// Frees what the image holds, then allocates it anew (also to resize it).
    void allocate(int device, int width, int height, int channels);
    /// Frees the image; nothing happens when nothing is held.
    void free();

    int device() const { return device_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    bool allocated() const;

    /// Kernel views of the image; T is float, float2 or float4 to match the channels.
    template <class T>
    gpu::Texture<T> texture() const;
    template <class T>
    gpu::Surface<T> surface() const;

    /// Bytes the image holds on the device.
    static size_t bytesFor(int width, int height, int channels);

private:
    void remember(int device, int width, int height, int channels);

    int device_ = 0;
    int width_ = 0;
    int height_ = 0;
    int channels_ = 4;
#if defined(TESSALINE_GPU_BACKEND_CUDA)
    cudaArray_t array_ = nullptr;
    cudaTextureObject_t texture_ = 0;
    cudaSurfaceObject_t surface_ = 0;
#else
    float* data_ = nullptr;
#endif
};

#if defined(TESSALINE_GPU_BACKEND_CUDA)
template <class T>
gpu::Texture<T> TexSurf::texture() const {
    return {texture_, width_, height_};
}
template <class T>
gpu::Surface<T> TexSurf::surface() const {
    return {surface_, width_, height_};
}
#else
template <class T>
gpu::Texture<T> TexSurf::texture() const {
    return {reinterpret_cast<const T*>(data_), width_, height_};
}
template <class T>
gpu::Surface<T> TexSurf::surface() const {
    return {reinterpret_cast<T*>(data_), width_, height_};
}
#endif

} // namespace PAVO
