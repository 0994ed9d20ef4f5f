// The multi-thread suite: multiThread runs the function on real threads, one
// per requested index but no more than there are CPUs (0 asks for one), and
// waits for them; mutexes are recursive.

#include "Guard.h"
#include "Suites.h"
#include "ofxhost/Host.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace ofxhost::detail {
namespace {

thread_local unsigned int tThreadIndex = 0;
thread_local bool tSpawned = false;

/// A host mutex; the handle is its address.
struct HostMutex {
    static constexpr std::uint32_t kMagic = 0x4d555458;
    std::uint32_t magic = kMagic;
    std::recursive_mutex mutex;
};

HostMutex* mutexOf(OfxMutexHandle handle) {
    auto* mutex = reinterpret_cast<HostMutex*>(handle);
    return mutex != nullptr && mutex->magic == HostMutex::kMagic ? mutex : nullptr;
}

unsigned int cpuCount() { return std::max(1u, std::thread::hardware_concurrency()); }

OfxStatus multiThread(OfxThreadFunctionV1 func, unsigned int nThreads, void* customArg) {
    if (func == nullptr) return kOfxStatErrValue;
    if (tSpawned) return kOfxStatErrExists;
    const unsigned int count = std::clamp(nThreads, 1u, cpuCount());
    std::atomic<bool> escaped{false};
    try {
        std::vector<std::jthread> threads;
        for (unsigned int index = 0; index < count; ++index)
            threads.emplace_back([=, &escaped] {
                tThreadIndex = index;
                tSpawned = true;
                try {
                    func(index, count, customArg);
                } catch (...) {
                    escaped = true;
                }
            });
    } catch (const std::system_error&) {
        return kOfxStatFailed;
    }
    if (escaped) {
        if (Host* host = Host::current()) host->recordViolation("exception escaped a multiThread function");
        return kOfxStatFailed;
    }
    return kOfxStatOK;
}

OfxStatus multiThreadNumCPUs(unsigned int* nCPUs) {
    if (nCPUs == nullptr) return kOfxStatErrValue;
    *nCPUs = cpuCount();
    return kOfxStatOK;
}

OfxStatus multiThreadIndex(unsigned int* threadIndex) {
    if (threadIndex == nullptr) return kOfxStatErrValue;
    *threadIndex = tThreadIndex;
    return kOfxStatOK;
}

int multiThreadIsSpawnedThread() { return tSpawned ? 1 : 0; }

OfxStatus mutexCreate(OfxMutexHandle* mutex, int lockCount) {
    return guarded([&] {
        if (mutex == nullptr) return kOfxStatErrValue;
        auto* created = new HostMutex;
        for (int i = 0; i < lockCount; ++i) created->mutex.lock();
        *mutex = reinterpret_cast<OfxMutexHandle>(created);
        return kOfxStatOK;
    });
}

OfxStatus mutexDestroy(const OfxMutexHandle handle) {
    HostMutex* mutex = mutexOf(handle);
    if (mutex == nullptr) return kOfxStatErrBadHandle;
    mutex->magic = 0;
    delete mutex;
    return kOfxStatOK;
}

OfxStatus mutexLock(const OfxMutexHandle handle) {
    HostMutex* mutex = mutexOf(handle);
    if (mutex == nullptr) return kOfxStatErrBadHandle;
    mutex->mutex.lock();
    return kOfxStatOK;
}

OfxStatus mutexUnLock(const OfxMutexHandle handle) {
    HostMutex* mutex = mutexOf(handle);
    if (mutex == nullptr) return kOfxStatErrBadHandle;
    mutex->mutex.unlock();
    return kOfxStatOK;
}

OfxStatus mutexTryLock(const OfxMutexHandle handle) {
    HostMutex* mutex = mutexOf(handle);
    if (mutex == nullptr) return kOfxStatErrBadHandle;
    return mutex->mutex.try_lock() ? kOfxStatOK : kOfxStatFailed;
}

} // namespace

const OfxMultiThreadSuiteV1* multiThreadSuite() {
    static const OfxMultiThreadSuiteV1 suite = {
        multiThread, multiThreadNumCPUs, multiThreadIndex, multiThreadIsSpawnedThread, mutexCreate, mutexDestroy,
        mutexLock,   mutexUnLock,        mutexTryLock,
    };
    return &suite;
}

} // namespace ofxhost::detail
