#include "common/GPU/DeviceWork.h"

#include "common/GPU/GpuErrors.h"
#include "common/GPU/Runtime.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace PAVO::gpu {

namespace {

using Releases = std::vector<std::function<void()>>;

/// The end of a render's work, and the releases that wait for it.
struct WorkEnd {
    Event event;
    Releases releases;
};

struct DeviceChain {
    /// Closed renders, oldest first. They complete in this order, since each
    /// render's work waited for the one before.
    std::deque<WorkEnd> ends;
    bool open = false;
    /// Released while a render's work is open: they wait for its end.
    Releases duringWork;
};

std::mutex chainMutex;
std::map<int, DeviceChain> chains;

/// Whether the work before `end` is done. A query that fails (the device can
/// run nothing more) counts as done.
bool reached(const WorkEnd& end) {
    const int state = eventQuery(end.event);
    if (state == kErrorNotReady) return false;
    TESSALINE_CHECK_GPU(state);
    return true;
}

void finish(std::deque<WorkEnd>& ends) {
    for (WorkEnd& end : ends) {
        for (auto& release : end.releases) release();
        TESSALINE_CHECK_GPU(destroyEvent(end.event));
    }
}

} // namespace

void beginWork(int device, Stream stream) {
    std::deque<WorkEnd> done;
    {
        std::lock_guard<std::mutex> lock(chainMutex);
        DeviceChain& chain = chains[device];
        while (!chain.ends.empty() && reached(chain.ends.front())) {
            done.push_back(std::move(chain.ends.front()));
            chain.ends.pop_front();
        }
        if (!chain.ends.empty())
            TESSALINE_REQUIRE_GPU(streamWaitEvent(stream, chain.ends.back().event),
                                  "ordering the render after the previous one");
        chain.open = true;
    }
    finish(done);
}

void endWork(int device, Stream stream) {
    Event event{};
    int status = createEvent(event);
    if (status == kSuccess) {
        status = recordEvent(event, stream);
        if (status != kSuccess) TESSALINE_CHECK_GPU(destroyEvent(event));
    }
    TESSALINE_CHECK_GPU(status);
    std::lock_guard<std::mutex> lock(chainMutex);
    DeviceChain& chain = chains[device];
    chain.open = false;
    // Without a mark, what was released waits for the next render's end.
    if (status == kSuccess) chain.ends.push_back({event, std::exchange(chain.duringWork, {})});
}

int finishWork(int device) {
    std::deque<WorkEnd> ends;
    {
        std::lock_guard<std::mutex> lock(chainMutex);
        ends = std::exchange(chains[device].ends, {});
    }
    const int status = ends.empty() ? kSuccess : eventSynchronize(ends.back().event);
    finish(ends);
    return status;
}

void releaseWhenDone(int device, std::function<void()> release) {
    {
        std::lock_guard<std::mutex> lock(chainMutex);
        const auto found = chains.find(device);
        if (found != chains.end()) {
            DeviceChain& chain = found->second;
            if (chain.open) {
                chain.duringWork.push_back(std::move(release));
                return;
            }
            if (!chain.ends.empty() && !reached(chain.ends.back())) {
                chain.ends.back().releases.push_back(std::move(release));
                return;
            }
        }
    }
    release();
}

DeviceScope::DeviceScope(int device) {
    int current = device;
    TESSALINE_CHECK_GPU(getDevice(current));
    if (current == device) return;
    previous_ = current;
    TESSALINE_CHECK_GPU(setDevice(device));
}

DeviceScope::~DeviceScope() {
    if (previous_ >= 0) TESSALINE_CHECK_GPU(setDevice(previous_));
}

} // namespace PAVO::gpu
