#include "common/GPU/Filters/SpatialFilterPool.h"

#include "common/GPU/Log.h"

#include <functional>
#include <stdexcept>

namespace PAVO {

int channelCount(ChannelFormat format) {
    switch (format) {
    case ChannelFormat::F1:
        return 1;
    case ChannelFormat::F2:
        return 2;
    case ChannelFormat::F4:
        break;
    }
    return 4;
}

const char* channelFormatText(ChannelFormat format) {
    switch (format) {
    case ChannelFormat::F1:
        return "F1";
    case ChannelFormat::F2:
        return "F2";
    case ChannelFormat::F4:
        break;
    }
    return "F4";
}

std::string BufferSetKey::description() const {
    return std::to_string(width) + "x" + std::to_string(height) + "_" + channelFormatText(format);
}

int64_t BufferSetKey::bytes() const {
    const int64_t w = width, h = height;
    const int64_t reduced = (w / 2) * (h / 2) + (w / 4) * (h / 4) + (w / 8) * (h / 8);
    return 4 * channelCount(format) * (w * h + 2 * reduced);
}

size_t BufferSetKeyHash::operator()(const BufferSetKey& key) const noexcept {
    const uint64_t packed = (static_cast<uint64_t>(static_cast<uint32_t>(key.width)) << 32) ^
                            (static_cast<uint64_t>(static_cast<uint32_t>(key.height)) << 2) ^
                            static_cast<uint64_t>(key.format);
    return std::hash<uint64_t>{}(packed);
}

int reducedExtent(int fullExtent, int index) {
    const int level = index % 3 + 1;
    const int extent = fullExtent >> level;
    return extent > 0 ? extent : 1;
}

// --- SpatialBufferSet ---------------------------------------------------------------------------------------

SpatialBufferSet::SpatialBufferSet(int device, const BufferSetKey& key) : device_(device), key_(key) {}

bool SpatialBufferSet::allocateMain() {
    if (!describesImage()) {
        release();
        return false;
    }
    main_ = std::make_unique<TexSurf>(device_, key_.width, key_.height, channelCount(key_.format));
    return true;
}

bool SpatialBufferSet::allocateDownsample() {
    if (!describesImage()) {
        release();
        return false;
    }
    // Built aside and kept only when all six exist, so an exhausted device
    // leaves the set as it was.
    std::array<std::unique_ptr<TexSurf>, kReducedImageCount> images;
    for (int i = 0; i < kReducedImageCount; ++i)
        images[i] = std::make_unique<TexSurf>(device_, reducedExtent(key_.width, i), reducedExtent(key_.height, i),
                                              channelCount(key_.format));
    reduced_ = std::move(images);
    downsampleAllocated_ = true;
    return true;
}

void SpatialBufferSet::release() {
    main_.reset();
    for (auto& image : reduced_) image.reset();
    downsampleAllocated_ = false;
}

TexSurf* SpatialBufferSet::downsampleImage(int index) const {
    if (index < 0 || index >= kReducedImageCount) return nullptr;
    return reduced_[index].get();
}

SpatialBufferSetHandle acquireForFilter(ISpatialFilterPool& pool, const BufferSetKey& key, bool needReduced,
                                        const char* failure) {
    SpatialBufferSetHandle set = pool.acquire(key, needReduced);
    if (!set) {
        gpu::logLine(gpu::LogLevel::Error, failure);
        throw std::runtime_error(failure);
    }
    return set;
}

// --- SpatialFilterPool --------------------------------------------------------------------------------------

std::string bytesText(int64_t bytes) {
    if (bytes <= 1023) return std::to_string(bytes) + " B";
    if (bytes <= 1048575) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes / 1048576) + " MB";
}

SpatialFilterPool::SpatialFilterPool(int device) : device_(device), sets_(8) { sets_.max_load_factor(1.f); }

SpatialFilterPool::~SpatialFilterPool() {
    std::lock_guard<std::mutex> lock(mutex_);
    sets_.clear();
}

SpatialBufferSetHandle SpatialFilterPool::acquire(const BufferSetKey& key, bool needReduced) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = sets_.find(key);
    if (found != sets_.end()) {
        const std::shared_ptr<SpatialBufferSet>& set = found->second;
        if (needReduced && !set->hasDownsample() && !set->allocateDownsample()) {
            gpu::logLine(gpu::LogLevel::Error,
                         "[SpatialFilter Pool] Downsample buffer allocation failed for: " + key.description());
            return {};
        }
        ++acquisitions_;
        return set;
    }
    // A new set enters the map only once every image it needs exists; an
    // exception on the way destroys it with whatever it had allocated.
    auto set = std::make_shared<SpatialBufferSet>(device_, key);
    if (!set->allocateMain()) {
        gpu::logLine(gpu::LogLevel::Error,
                     "[SpatialFilter Pool] Main buffer allocation failed for: " + key.description());
        return {};
    }
    if (needReduced && !set->allocateDownsample()) {
        gpu::logLine(gpu::LogLevel::Error,
                     "[SpatialFilter Pool] Downsample buffer allocation failed for: " + key.description());
        return {};
    }
    sets_.emplace(key, set);
    ++acquisitions_;
    ++created_;
    totalBytes_ += key.bytes();
    return set;
}

void SpatialFilterPool::markDirty() {
    std::lock_guard<std::mutex> lock(mutex_);
    dirty_ = true;
}

void SpatialFilterPool::purgeIfDirty() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dirty_) purgeLocked();
}

void SpatialFilterPool::purge() {
    std::lock_guard<std::mutex> lock(mutex_);
    purgeLocked();
}

void SpatialFilterPool::purgeLocked() {
    for (auto it = sets_.begin(); it != sets_.end();) {
        if (it->second.use_count() == 1) {
            totalBytes_ -= it->first.bytes();
            it = sets_.erase(it);
        } else {
            ++it;
        }
    }
    dirty_ = false;
}

size_t SpatialFilterPool::setCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sets_.size();
}

} // namespace PAVO
