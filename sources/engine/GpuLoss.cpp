#include "engine/GpuLoss.h"

#include "common/GPU/Runtime.h"
#include "utils/PluginLog.h"

#include <mutex>
#include <set>
#include <string>

namespace PAVO {

namespace {
std::mutex lostMutex;
std::set<int> lostDevices;
} // namespace

void noteGpuFailure(int device, const CudaMemoryException& e) {
    if (!isStickyGpuError(e.code())) return;
    {
        std::lock_guard<std::mutex> lock(lostMutex);
        if (!lostDevices.insert(device).second) return;
    }
    writeLogLine("GPU #" + std::to_string(device) + " failed for good (" + gpu::errorString(e.code()) + "): " +
                     (gpu::kDeviceInHostMemory ? "frames render on the CPU from now on."
                                               : "frames on it fail until the application is restarted."),
                 kLogError, false);
}

bool gpuLost(int device) {
    std::lock_guard<std::mutex> lock(lostMutex);
    return lostDevices.count(device) != 0;
}

} // namespace PAVO
