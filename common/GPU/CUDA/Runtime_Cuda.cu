#include "common/GPU/Runtime.h"

namespace PAVO::gpu {

int streamDevice(Stream stream, int& device) { return cudaStreamGetDevice(stream, &device); }

int setDevice(int device) { return cudaSetDevice(device); }

int deviceCount(int& count) { return cudaGetDeviceCount(&count); }

int deviceProperties(int device, DeviceProperties& properties) {
    cudaDeviceProp p{};
    const cudaError_t status = cudaGetDeviceProperties(&p, device);
    if (status != cudaSuccess) return status;
    properties = DeviceProperties{};
    properties.name = p.name;
    properties.totalMemory = p.totalGlobalMem;
    properties.major = p.major;
    properties.minor = p.minor;
    properties.multiProcessorCount = p.multiProcessorCount;
    properties.l2CacheSize = p.l2CacheSize;
    properties.maxSurface2D[0] = p.maxSurface2D[0];
    properties.maxSurface2D[1] = p.maxSurface2D[1];
    properties.maxTexture2D[0] = p.maxTexture2D[0];
    properties.maxTexture2D[1] = p.maxTexture2D[1];
    for (int i = 0; i < 3; ++i) properties.maxGridSize[i] = p.maxGridSize[i];
    properties.sharedMemPerBlock = p.sharedMemPerBlock;
    cudaDeviceGetAttribute(&properties.clockRateKHz, cudaDevAttrClockRate, device);
    cudaDeviceGetAttribute(&properties.memoryClockRateKHz, cudaDevAttrMemoryClockRate, device);
    cudaDeviceGetAttribute(&properties.memoryBusWidth, cudaDevAttrGlobalMemoryBusWidth, device);
    return cudaSuccess;
}

int memoryInfo(size_t& freeBytes, size_t& totalBytes) { return cudaMemGetInfo(&freeBytes, &totalBytes); }

int lastError() { return cudaGetLastError(); }

const char* errorName(int code) { return cudaGetErrorName(static_cast<cudaError_t>(code)); }

const char* errorString(int code) { return cudaGetErrorString(static_cast<cudaError_t>(code)); }

} // namespace PAVO::gpu
