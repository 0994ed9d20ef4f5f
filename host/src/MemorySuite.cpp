// The memory suite: aligned host allocations, checked on release.

#include "Guard.h"
#include "Suites.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>

namespace ofxhost::detail {
namespace {

constexpr std::size_t kAlignment = 64;

std::mutex gMutex;
std::set<void*> gBlocks;

OfxStatus memoryAlloc(void*, size_t nBytes, void** allocatedData) {
    return guarded([&] {
        if (allocatedData == nullptr) return kOfxStatErrValue;
        // A count this large would wrap when rounded up and hand out a small block.
        if (nBytes > SIZE_MAX - kAlignment) return kOfxStatErrMemory;
        const std::size_t rounded = (std::max<std::size_t>(nBytes, 1) + kAlignment - 1) / kAlignment * kAlignment;
        void* data = std::aligned_alloc(kAlignment, rounded);
        if (data == nullptr) return kOfxStatErrMemory;
        std::lock_guard lock(gMutex);
        gBlocks.insert(data);
        *allocatedData = data;
        return kOfxStatOK;
    });
}

OfxStatus memoryFree(void* allocatedData) {
    return guarded([&] {
        std::lock_guard lock(gMutex);
        if (gBlocks.erase(allocatedData) == 0) return kOfxStatErrBadHandle;
        std::free(allocatedData);
        return kOfxStatOK;
    });
}

} // namespace

const OfxMemorySuiteV1* memorySuite() {
    static const OfxMemorySuiteV1 suite = {memoryAlloc, memoryFree};
    return &suite;
}

} // namespace ofxhost::detail
