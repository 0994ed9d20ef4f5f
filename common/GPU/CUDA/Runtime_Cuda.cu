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
