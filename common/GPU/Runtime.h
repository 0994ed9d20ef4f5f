#pragma once
// The few runtime queries the dispatcher makes, answered by the back end.

#include "common/GPU/Device.h"

#include <cstddef>
#include <string>

namespace PAVO::gpu {

/// CUDA error codes the plug-in names.
enum ErrorCode : int {
    kSuccess = 0,
    kErrorInvalidValue = 1,
    kErrorMemoryAllocation = 2,
    kErrorInvalidConfiguration = 9,
    kErrorInvalidDevice = 101,
    kErrorLaunchOutOfResources = 701
};

/// What the device report says about one device.
struct DeviceProperties {
    std::string name;
    size_t totalMemory = 0;
    int major = 0, minor = 0;
    int multiProcessorCount = 0;
    int clockRateKHz = 0;
    int memoryClockRateKHz = 0;
    int memoryBusWidth = 0;
    int l2CacheSize = 0;
    int maxSurface2D[2] = {0, 0};
    int maxTexture2D[2] = {0, 0};
    int maxGridSize[3] = {0, 0, 0};
    size_t sharedMemPerBlock = 0;
};

/// The device the host's stream belongs to; error code as result.
int streamDevice(Stream stream, int& device);
int setDevice(int device);
int deviceCount(int& count);
int deviceProperties(int device, DeviceProperties& properties);
/// Free and total memory of the current device.
int memoryInfo(size_t& freeBytes, size_t& totalBytes);
/// The last error of a launch or runtime call on this thread, cleared by reading.
int lastError();
const char* errorName(int code);
const char* errorString(int code);

} // namespace PAVO::gpu
