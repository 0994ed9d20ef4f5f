#include "common/GPU/Hosted/DeviceMemory.h"

#include "common/GPU/Hosted/DeviceState.h"
#include "common/GPU/Hosted/Streams.h"
#include "common/GPU/Runtime.h"
#include "common/Machine/MachineMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace PAVO::gpu::hosted {

namespace {

constexpr size_t kAlignment = 64;

struct Memory {
    std::mutex mutex;
    /// The device memory tests pretend; otherwise the machine's, asked at each use.
    std::optional<size_t> pretendedTotal;
    size_t used = 0;
    int failuresAsked = 0;
    std::optional<std::pair<size_t, size_t>> reported;
    /// Bytes of each buffer of allocateBuffer.
    std::unordered_map<void*, size_t> buffers;

    /// The images held plus what the machine can still give: a frame that
    /// cannot fit fails as out of device memory instead of the system paging.
    size_t total() const {
        if (pretendedTotal) return *pretendedTotal;
        const std::uint64_t room = allocatableMemory();
        return used + static_cast<size_t>(std::min<std::uint64_t>(room, SIZE_MAX - used));
    }
};

Memory& memory() {
    static Memory m;
    return m;
}

} // namespace

bool reserve(size_t bytes) {
    Memory& m = memory();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.failuresAsked > 0) {
        --m.failuresAsked;
        return false;
    }
    if (bytes > m.total() - m.used) return false;
    m.used += bytes;
    return true;
}

void release(size_t bytes) {
    Memory& m = memory();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.used -= std::min(bytes, m.used);
}

size_t totalMemory() {
    std::lock_guard<std::mutex> lock(memory().mutex);
    return memory().total();
}

size_t usedBytes() {
    std::lock_guard<std::mutex> lock(memory().mutex);
    return memory().used;
}

void memoryInfo(size_t& freeBytes, size_t& totalBytes) {
    Memory& m = memory();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (m.reported) {
        freeBytes = m.reported->first;
        totalBytes = m.reported->second;
    } else {
        totalBytes = m.total();
        freeBytes = totalBytes - m.used;
    }
}

void setMemoryTotal(size_t bytes) {
    std::lock_guard<std::mutex> lock(memory().mutex);
    memory().pretendedTotal = bytes;
}

void failNextAllocations(int count) {
    std::lock_guard<std::mutex> lock(memory().mutex);
    memory().failuresAsked = count;
}

void setReportedMemory(std::optional<std::pair<size_t, size_t>> freeAndTotal) {
    std::lock_guard<std::mutex> lock(memory().mutex);
    memory().reported = freeAndTotal;
}

int allocateBuffer(void** pointer, size_t bytes) {
    if (!reserve(bytes)) return record(kErrorMemoryAllocation);
    void* buffer =
        std::aligned_alloc(kAlignment, (std::max<size_t>(bytes, 1) + kAlignment - 1) / kAlignment * kAlignment);
    if (!buffer) {
        release(bytes);
        return record(kErrorMemoryAllocation);
    }
    std::lock_guard<std::mutex> lock(memory().mutex);
    memory().buffers.emplace(buffer, bytes);
    *pointer = buffer;
    return kSuccess;
}

int freeBuffer(void* pointer, void* stream) {
    size_t bytes = 0;
    {
        Memory& m = memory();
        std::lock_guard<std::mutex> lock(m.mutex);
        const auto found = m.buffers.find(pointer);
        if (found == m.buffers.end()) return record(kErrorInvalidValue);
        bytes = found->second;
        m.buffers.erase(found);
    }
    return enqueue(stream, [pointer, bytes] {
        std::free(pointer);
        release(bytes);
    });
}

void fillUnwritten(void* memory, size_t bytes) { std::memset(memory, 0xFF, bytes); }

} // namespace PAVO::gpu::hosted
