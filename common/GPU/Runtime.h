#pragma once
// The few runtime calls the engine makes, answered by the back end: device
// queries, events that order work across streams, the host images' packed
// copies, and the last error.

#include "common/GPU/Kernel/Device.h"

#include <cstddef>
#include <string>

namespace PAVO::gpu {

/// CUDA error codes the plug-in names.
enum ErrorCode : int {
    kSuccess = 0,
    kErrorInvalidValue = 1,
    kErrorMemoryAllocation = 2,
    kErrorInvalidConfiguration = 9,
    kErrorInsufficientDriver = 35,
    kErrorNoDevice = 100,
    kErrorInvalidDevice = 101,
    kErrorNoKernelImage = 209,
    kErrorInvalidResourceHandle = 400,
    kErrorNotReady = 600,
    kErrorIllegalAddress = 700,
    kErrorLaunchOutOfResources = 701,
    kErrorMisalignedAddress = 716,
    kErrorLaunchFailure = 719
};

/// Whether the device works in the host's memory, so that the CUDA path's
/// images are host memory: the CPU runtime and the emulated CUDA device of the
/// tests; not a GPU.
#if defined(TESSALINE_GPU_BACKEND_CUDA) && !defined(TESSALINE_GPU_EMULATED)
inline constexpr bool kDeviceInHostMemory = false;
#else
inline constexpr bool kDeviceInHostMemory = true;
#endif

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

// Every call returns an error code; a failure is also the calling thread's last error.

/// The device the host's stream belongs to (the current device for the null stream).
int streamDevice(Stream stream, int& device);
/// The calling thread's current device, and changing it.
int getDevice(int& device);
int setDevice(int device);
int deviceCount(int& count);
int deviceProperties(int device, DeviceProperties& properties);
/// Free and total memory of the current device.
int memoryInfo(size_t& freeBytes, size_t& totalBytes);

/// kSuccess when the installed driver runs this build's runtime, else kErrorInsufficientDriver.
int checkDriver();
/// kSuccess when this build carries code the device runs (machine code of its
/// generation, or intermediate code it compiles), else kErrorNoKernelImage.
int checkKernelImage(int device);

/// Events on the current device: recording one marks the work queued so far on
/// a stream; a stream made to wait on it runs its later work only once that
/// work is done. A destroyed event that is still pending is released once it completes.
int createEvent(Event& event);
int destroyEvent(Event event);
int recordEvent(Event event, Stream stream);
int streamWaitEvent(Stream stream, Event event);
/// kSuccess once the work the event marks is done (or it was never recorded), kErrorNotReady before.
int eventQuery(Event event);
/// Waits until the work the event marks is done.
int eventSynchronize(Event event);

/// Device memory in stream order: usable by work queued on `stream` after the
/// allocation, and freed once the work queued before the free is done.
int mallocAsync(void** pointer, size_t bytes, Stream stream);
int freeAsync(void* pointer, Stream stream);
/// Copies `rows` rows of `rowBytes` bytes between host images in device
/// memory (or in host memory, either side), in order with `stream`'s work.
int copy2DAsync(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch, size_t rowBytes,
                size_t rows, Stream stream);

/// The last error of a launch or runtime call on this thread, cleared by reading.
int lastError();
const char* errorName(int code);
const char* errorString(int code);

} // namespace PAVO::gpu
