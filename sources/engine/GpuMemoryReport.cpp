#include "engine/GpuMemoryReport.h"

#include "common/GPU/GpuErrors.h"
#include "common/GPU/Runtime.h"
#include "utils/PluginLog.h"

namespace PAVO {

namespace {
constexpr float kPressureShare = 0.85f;

std::string where(const std::string& deviceName, int device) {
    return " (GPU " + deviceName + " #" + std::to_string(device) + ")";
}
} // namespace

void checkMemoryPressure(uint64_t& footprintMB, const std::string& deviceName, int device) {
    size_t freeBytes = 0, totalBytes = 0;
    const int status = gpu::memoryInfo(freeBytes, totalBytes);
    TESSALINE_CHECK_GPU(status);
    if (status != gpu::kSuccess) freeBytes = totalBytes = 0;
    const uint64_t totalMB = static_cast<uint64_t>(totalBytes) >> 20;
    const uint64_t usedMB = static_cast<uint64_t>(totalBytes - freeBytes) >> 20;
    const bool pressure = totalMB > 0 && static_cast<float>(usedMB) / static_cast<float>(totalMB) > kPressureShare;
    const std::string figures = std::to_string(usedMB) + "MB / " + std::to_string(totalMB) + "MB";
    if (pressure && usedMB > footprintMB) {
        writeLogLine("GPU memory pressure: " + figures + where(deviceName, device), kLogInfo, false);
        footprintMB = usedMB;
    } else if (!pressure && static_cast<float>(footprintMB) > static_cast<float>(totalMB) * kPressureShare) {
        writeLogLine("GPU memory relieved. New memory footprint: " + figures + where(deviceName, device), kLogInfo,
                     false);
        footprintMB = usedMB;
    }
}

void logDeviceReport() {
    int count = 0;
    if (gpu::deviceCount(count) != gpu::kSuccess) {
        writeLogLine("GPU: could not get device count", kLogWarning, false);
        return;
    }
    writeLogLine("GPU device(s) count: " + std::to_string(count), kLogInfo, false);
    for (int i = 0; i < count; ++i) {
        gpu::DeviceProperties p;
        TESSALINE_CHECK_GPU(gpu::deviceProperties(i, p));
        const std::string gpu = "GPU #" + std::to_string(i);
        auto line = [&](const std::string& text) { writeLogLine(gpu + text, kLogInfo, false); };
        auto n = [](auto value) { return std::to_string(value); };
        line(" Name: " + p.name);
        line(" Compute Capability: " + n(p.major) + "." + n(p.minor));
        line(" Global Memory: " + n(p.totalMemory >> 20) + " MB");
        line(" MP Units: " + n(p.multiProcessorCount));
        line(" Clock Rate: " + n(p.clockRateKHz / 1000) + " MHz");
        line(" Memory Bus Width: " + n(p.memoryBusWidth) + " bits");
        line(" L2 Cache: " + n(p.l2CacheSize) + " bytes");
        line(" Max Surface2D Dim: " + n(p.maxSurface2D[0]) + "x" + n(p.maxSurface2D[1]));
        line(" Max Texture2D Dim: " + n(p.maxTexture2D[0]) + "x" + n(p.maxTexture2D[1]));
        line(" Max Grid Size: " + n(p.maxGridSize[0]) + "x" + n(p.maxGridSize[1]) + "x" + n(p.maxGridSize[2]));
        line(" Shared Mem per Block: " + n(p.sharedMemPerBlock >> 10) + " KB");
    }
}

} // namespace PAVO
