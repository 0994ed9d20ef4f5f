#include "common/GPU/TexSurf.h"

#include "common/GPU/DeviceWork.h"
#include "common/GPU/GpuErrors.h"

#include <utility>

namespace PAVO {

namespace {
cudaChannelFormatDesc channelDescription(int channels) {
    if (channels == 1) return cudaCreateChannelDesc(32, 0, 0, 0, cudaChannelFormatKindFloat);
    if (channels == 2) return cudaCreateChannelDesc(32, 32, 0, 0, cudaChannelFormatKindFloat);
    return cudaCreateChannelDesc(32, 32, 32, 32, cudaChannelFormatKindFloat);
}
} // namespace

bool TexSurf::allocated() const { return array_ != nullptr; }

void TexSurf::allocate(int device, int width, int height, int channels) {
    free();
    remember(device, width, height, channels);
    const gpu::DeviceScope onDevice(device);
    const cudaChannelFormatDesc format = channelDescription(channels);
    cudaError_t status = cudaMallocArray(&array_, &format, width, height, cudaArraySurfaceLoadStore);
    if (status != cudaSuccess) {
        array_ = nullptr;
        throw CudaMemoryException(status, "TexSurf::allocate cudaMallocArray failed", __FILE__, __LINE__);
    }
    cudaResourceDesc resource{};
    resource.resType = cudaResourceTypeArray;
    resource.res.array.array = array_;
    cudaTextureDesc sampling{};
    sampling.addressMode[0] = cudaAddressModeClamp;
    sampling.addressMode[1] = cudaAddressModeClamp;
    // Kernels read whole texels (gpu::Texture::texel) and weigh them in float
    // themselves where they interpolate: the texture unit only fetches.
    sampling.filterMode = cudaFilterModePoint;
    sampling.readMode = cudaReadModeElementType;
    sampling.normalizedCoords = 0;
    status = cudaCreateTextureObject(&texture_, &resource, &sampling, nullptr);
    if (status != cudaSuccess) {
        cudaFreeArray(array_);
        array_ = nullptr;
        throw CudaMemoryException(status, "TexSurf::createTextureObject failed", __FILE__, __LINE__);
    }
    status = cudaCreateSurfaceObject(&surface_, &resource);
    if (status != cudaSuccess) {
        cudaDestroyTextureObject(texture_);
        cudaFreeArray(array_);
        array_ = nullptr;
        throw CudaMemoryException(status, "TexSurf::createSurfaceObject failed", __FILE__, __LINE__);
    }
}

void TexSurf::free() {
    if (!array_) return;
    // Work queued before may still use the image: it goes once that is done.
    gpu::releaseWhenDone(device_, [device = device_, array = std::exchange(array_, nullptr),
                                   texture = std::exchange(texture_, 0), surface = std::exchange(surface_, 0)] {
        const gpu::DeviceScope onDevice(device);
        TESSALINE_CHECK_GPU(cudaDestroyTextureObject(texture));
        TESSALINE_CHECK_GPU(cudaDestroySurfaceObject(surface));
        TESSALINE_CHECK_GPU(cudaFreeArray(array));
    });
}

} // namespace PAVO
