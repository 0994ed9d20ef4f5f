#include "common/GPU/TexSurf.h"

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/DeviceWork.h"
#include "common/GPU/GpuErrors.h"
#include "common/GPU/Hosted/DeviceMemory.h"
#include "common/GPU/Runtime.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace PAVO {

namespace {
constexpr size_t kAlignment = 64;
}

bool TexSurf::allocated() const { return data_ != nullptr; }

void TexSurf::allocate(int device, int width, int height, int channels) {
    free();
    remember(device, width, height, channels);
    // The sizes a GPU refuses are refused here too.
    if (width < 1 || height < 1 || width > gpu::cpu::kMaxImageExtent || height > gpu::cpu::kMaxImageExtent)
        throw CudaMemoryException(gpu::kErrorInvalidValue, "TexSurf::allocate cudaMallocArray failed", __FILE__,
                                  __LINE__);
    const size_t bytes = bytesFor(width, height, channels);
    if (!gpu::hosted::reserve(bytes))
        throw CudaMemoryException(gpu::kErrorMemoryAllocation, "TexSurf::allocate cudaMallocArray failed", __FILE__,
                                  __LINE__);
    const size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    data_ = static_cast<float*>(std::aligned_alloc(kAlignment, rounded == 0 ? kAlignment : rounded));
    if (!data_) {
        gpu::hosted::release(bytes);
        throw CudaMemoryException(gpu::kErrorMemoryAllocation, "TexSurf::allocate cudaMallocArray failed", __FILE__,
                                  __LINE__);
    }
    // A fresh CUDA array holds no defined values; zeros keep runs repeatable.
    std::memset(data_, 0, bytes);
}

void TexSurf::free() {
    if (!data_) return;
    // Work queued before may still use the pixels: they go once it is done.
    gpu::releaseWhenDone(device_, [data = std::exchange(data_, nullptr), bytes = bytesFor(width_, height_, channels_)] {
        std::free(data);
        gpu::hosted::release(bytes);
    });
}

} // namespace PAVO
