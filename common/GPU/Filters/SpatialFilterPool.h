#pragma once
// The intermediate images of the spatial filters, shared between all filters of
// a device pipeline that work at the same size and channel format.

#include "common/GPU/TexSurf.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace PAVO {

/// Channel layout of a buffer set's images.
enum class ChannelFormat : int32_t { F1 = 0, F2 = 1, F4 = 2 };

/// 1 → F1, 2 → F2, any other count → F4 (the layouts TexSurf stores).
constexpr ChannelFormat channelFormatFor(int channels) {
    return channels == 1 ? ChannelFormat::F1 : (channels == 2 ? ChannelFormat::F2 : ChannelFormat::F4);
}
/// 1, 2 or 4.
int channelCount(ChannelFormat format);
/// "F1", "F2" or "F4".
const char* channelFormatText(ChannelFormat format);

/// What a buffer set is shared by: the full image size and the channel format.
struct BufferSetKey {
    int32_t width = 0;
    int32_t height = 0;
    ChannelFormat format = ChannelFormat::F4;

    bool operator==(const BufferSetKey&) const = default;
    /// width + "x" + height + "_" + format text, e.g. "1920x1080_F4".
    std::string description() const;
    /// 4 × channels × (W·H + 2 × (⌊W/2⌋·⌊H/2⌋ + ⌊W/4⌋·⌊H/4⌋ + ⌊W/8⌋·⌊H/8⌋)):
    /// the set with its reduced images, counted whether or not they exist.
    int64_t bytes() const;
};

/// Bytes per full-size pixel of a set of `format` (its reduced images
/// counted as BufferSetKey::bytes counts them): what a filter's intermediates
/// add to a frame's GPU memory at most.
constexpr double bufferSetBytesPerPixel(ChannelFormat format) {
    const double channels = format == ChannelFormat::F1 ? 1.0 : (format == ChannelFormat::F2 ? 2.0 : 4.0);
    return 4.0 * channels * (1.0 + 2.0 * (1.0 / 4 + 1.0 / 16 + 1.0 / 64));
}

struct BufferSetKeyHash {
    size_t operator()(const BufferSetKey& key) const noexcept;
};

/// Reduced images of a set: 0..2 hold the source at 1/2, 1/4 and 1/8 of the
/// size, 3..5 the horizontal-pass result at the same levels.
constexpr int kReducedImageCount = 6;

/// Size of reduced image `index` of a W × H set: ⌊W/2^k⌋ × ⌊H/2^k⌋ for level
/// k = index % 3 + 1, at least 1 × 1 so that tiny images keep a valid level.
int reducedExtent(int fullExtent, int index);

/// One full-size image and six reduced images used by the spatial filters as
/// intermediates. Image allocation errors throw CudaMemoryException and leave
/// the set as it was before the call.
class ISpatialBufferSet {
public:
    virtual ~ISpatialBufferSet() = default;
    /// Creates the full-size image; false (and the set released) when the key
    /// describes no image (a width or height below 1).
    virtual bool allocateMain() = 0;
    /// Creates the six reduced images; false (and the set released) when the
    /// key describes no image.
    virtual bool allocateDownsample() = 0;
    /// Frees all seven images.
    virtual void release() = 0;
    /// The full-size image, or null when not allocated.
    virtual TexSurf* mainImage() const = 0;
    /// Reduced image 0..5, or null (any other index, or not allocated).
    virtual TexSurf* downsampleImage(int index) const = 0;
    virtual bool hasDownsample() const = 0;
};

class SpatialBufferSet final : public ISpatialBufferSet {
public:
    SpatialBufferSet(int device, const BufferSetKey& key);

    bool allocateMain() override;
    bool allocateDownsample() override;
    void release() override;
    TexSurf* mainImage() const override { return main_.get(); }
    TexSurf* downsampleImage(int index) const override;
    bool hasDownsample() const override { return downsampleAllocated_; }

    const BufferSetKey& key() const { return key_; }

private:
    bool describesImage() const { return key_.width > 0 && key_.height > 0; }

    int device_;
    BufferSetKey key_;
    std::unique_ptr<TexSurf> main_;
    std::array<std::unique_ptr<TexSurf>, kReducedImageCount> reduced_;
    bool downsampleAllocated_ = false;
};

using SpatialBufferSetHandle = std::shared_ptr<ISpatialBufferSet>;

/// Hands out one shared buffer set per key. Filters run one after another on
/// the device's stream, so sharing the intermediates is safe.
class ISpatialFilterPool {
public:
    virtual ~ISpatialFilterPool() = default;
    /// The set for `key`, created on first use; with `needReduced` its reduced
    /// images exist. Empty when a set cannot be made (logged). GPU memory
    /// exhaustion throws CudaMemoryException; the pool is then unchanged (a set
    /// it did not hold before is not kept, one it held keeps what it had).
    virtual SpatialBufferSetHandle acquire(const BufferSetKey& key, bool needReduced) = 0;
    /// Notes that sets may have become unused, for purgeIfDirty.
    virtual void markDirty() = 0;
    /// purge, when marked dirty since the last purge.
    virtual void purgeIfDirty() = 0;
    /// Frees every set no filter holds any more.
    virtual void purge() = 0;
    /// Sum of the byte sizes (BufferSetKey::bytes) of the sets held.
    virtual int64_t totalBytes() const = 0;
    /// totalBytes as text: see bytesText.
    virtual std::string totalBytesText() const = 0;
    /// Number of sets held.
    virtual size_t setCount() const = 0;
};

/// pool.acquire(key, needReduced) for a filter: an empty set logs `failure` as an
/// error and throws std::runtime_error(failure).
SpatialBufferSetHandle acquireForFilter(ISpatialFilterPool& pool, const BufferSetKey& key, bool needReduced,
                                        const char* failure);

/// n ≤ 1023: n + " B"; n ≤ 1048575: n / 1024 + " KB"; otherwise n / 1048576 + " MB"
/// (integer divisions).
std::string bytesText(int64_t bytes);

class SpatialFilterPool final : public ISpatialFilterPool {
public:
    explicit SpatialFilterPool(int device);
    /// Frees every set, under the pool's mutex.
    ~SpatialFilterPool() override;
    SpatialFilterPool(const SpatialFilterPool&) = delete;
    SpatialFilterPool& operator=(const SpatialFilterPool&) = delete;

    SpatialBufferSetHandle acquire(const BufferSetKey& key, bool needReduced) override;
    void markDirty() override;
    void purgeIfDirty() override;
    void purge() override;
    int64_t totalBytes() const override { return totalBytes_.load(); }
    std::string totalBytesText() const override { return bytesText(totalBytes()); }
    size_t setCount() const override;

    /// Successful acquisitions and sets created since construction.
    int64_t acquisitionCount() const { return acquisitions_.load(); }
    int64_t createdCount() const { return created_.load(); }

private:
    void purgeLocked();

    int device_;
    std::unordered_map<BufferSetKey, std::shared_ptr<SpatialBufferSet>, BufferSetKeyHash> sets_;
    bool dirty_ = false;
    mutable std::mutex mutex_;
    std::atomic<int64_t> totalBytes_{0};
    std::atomic<int64_t> acquisitions_{0};
    std::atomic<int64_t> created_{0};
};

} // namespace PAVO
