#include "common/GPU/Runtime.h"

#include "CudaArchitectures.h"

#include <vector>

namespace PAVO::gpu {

int streamDevice(Stream stream, int& device) { return cudaStreamGetDevice(stream, &device); }

int getDevice(int& device) { return cudaGetDevice(&device); }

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

int checkDriver() {
    // A driver runs the runtimes of its own major release and older ones.
    int driver = 0;
    if (const cudaError_t status = cudaDriverGetVersion(&driver); status != cudaSuccess) return status;
    return driver / 1000 < CUDART_VERSION / 1000 ? cudaErrorInsufficientDriver : cudaSuccess;
}

int checkKernelImage(int device) {
    const std::vector<int> machineCode{TESSALINE_CUDA_MACHINE_CODE};
    const std::vector<int> intermediateCode{TESSALINE_CUDA_INTERMEDIATE_CODE};
    // Architectures not named by number: the launches tell.
    if (machineCode.empty() && intermediateCode.empty()) return cudaSuccess;
    cudaDeviceProp p{};
    if (const cudaError_t status = cudaGetDeviceProperties(&p, device); status != cudaSuccess) return status;
    const int capability = p.major * 10 + p.minor;
    // Machine code runs on its generation from its own minor version on;
    // intermediate code is compiled by the driver for any newer device.
    for (const int code : machineCode)
        if (code / 10 == p.major && code <= capability) return cudaSuccess;
    for (const int code : intermediateCode)
        if (code <= capability) return cudaSuccess;
    return cudaErrorNoKernelImageForDevice;
}

int createEvent(Event& event) { return cudaEventCreateWithFlags(&event, cudaEventDisableTiming); }

int destroyEvent(Event event) { return cudaEventDestroy(event); }

int recordEvent(Event event, Stream stream) { return cudaEventRecord(event, stream); }

int streamWaitEvent(Stream stream, Event event) { return cudaStreamWaitEvent(stream, event, 0); }

int eventQuery(Event event) { return cudaEventQuery(event); }

int eventSynchronize(Event event) { return cudaEventSynchronize(event); }

int mallocAsync(void** pointer, size_t bytes, Stream stream) { return cudaMallocAsync(pointer, bytes, stream); }

int freeAsync(void* pointer, Stream stream) { return cudaFreeAsync(pointer, stream); }

int copy2DAsync(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch, size_t rowBytes,
                size_t rows, Stream stream) {
    return cudaMemcpy2DAsync(destination, destinationPitch, source, sourcePitch, rowBytes, rows, cudaMemcpyDefault,
                             stream);
}

int lastError() { return cudaGetLastError(); }

const char* errorName(int code) { return cudaGetErrorName(static_cast<cudaError_t>(code)); }

const char* errorString(int code) { return cudaGetErrorString(static_cast<cudaError_t>(code)); }

} // namespace PAVO::gpu
