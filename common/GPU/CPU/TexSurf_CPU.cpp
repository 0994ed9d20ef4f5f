#include "common/GPU/TexSurf.h"

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/DeviceWork.h"
#include "common/GPU/GpuErrors.h"
#include "common/GPU/Hosted/DeviceMemory.h"
#include "common/GPU/Runtime.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace PAVO {

namespace {
constexpr size_t kAlignment = 64;

#if defined(TESSALINE_STRICT_GPU)
/// Strict builds keep in front of an image's pixels, for each pixel, the
/// launch that last wrote it through the surface.
struct WriteRecord {
    std::atomic<uint32_t>* launches;
};
constexpr size_t kRecordBytes = kAlignment;
static_assert(sizeof(WriteRecord) <= kRecordBytes);

WriteRecord& recordOf(const void* pixels) {
    return *reinterpret_cast<WriteRecord*>(const_cast<char*>(static_cast<const char*>(pixels)) - kRecordBytes);
}
#else
constexpr size_t kRecordBytes = 0;
#endif
} // namespace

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
#if defined(TESSALINE_STRICT_GPU)
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t recordBytes = pixels * sizeof(std::atomic<uint32_t>);
#else
    const size_t recordBytes = 0;
#endif
    const size_t blockBytes = (kRecordBytes + rounded + recordBytes + kAlignment - 1) / kAlignment * kAlignment;
    auto* block = static_cast<char*>(std::aligned_alloc(kAlignment, blockBytes));
    if (!block) {
        gpu::hosted::release(bytes);
        throw CudaMemoryException(gpu::kErrorMemoryAllocation, "TexSurf::allocate cudaMallocArray failed", __FILE__,
                                  __LINE__);
    }
    data_ = reinterpret_cast<float*>(block + kRecordBytes);
#if defined(TESSALINE_STRICT_GPU)
    recordOf(data_).launches = new (block + kRecordBytes + rounded) std::atomic<uint32_t>[pixels]();
    // A fresh CUDA array holds no defined values: strict builds fill it with
    // NaN, so that a read of a pixel nothing wrote shows.
    gpu::hosted::fillUnwritten(data_, bytes);
#else
    // Zeros keep runs repeatable.
    std::memset(data_, 0, bytes);
#endif
}

void TexSurf::free() {
    if (!data_) return;
    // Work queued before may still use the pixels: they go once it is done.
    gpu::releaseWhenDone(device_, [data = std::exchange(data_, nullptr), bytes = bytesFor(width_, height_, channels_)] {
        std::free(reinterpret_cast<char*>(data) - kRecordBytes);
        gpu::hosted::release(bytes);
    });
}

#if defined(TESSALINE_STRICT_GPU)
void gpu::detail::noteSurfaceWrite(const void* pixels, size_t index) {
    if (const uint32_t launch = cpu::detail::runningLaunch())
        recordOf(pixels).launches[index].store(launch, std::memory_order_relaxed);
}

void gpu::detail::checkTextureRead(const void* pixels, size_t index, int x, int y) {
    const uint32_t launch = cpu::detail::runningLaunch();
    if (launch == 0 || recordOf(pixels).launches[index].load(std::memory_order_relaxed) != launch) return;
    std::fprintf(stderr, "GPU image read through its texture at (%d, %d) after the same launch wrote it\n", x, y);
    std::abort();
}
#endif

} // namespace PAVO
