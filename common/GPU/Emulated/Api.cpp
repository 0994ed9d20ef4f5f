// The runtime API of the emulated device on the streams, memory and state of
// a device in the host's threads (common/GPU/Hosted): its streams always run
// their work later, on workers of their own, as a GPU's do. Once a kernel has
// faulted, every call that waits for work or queues more returns the sticky
// error, as on a GPU.

#include <emulated_cuda/Runtime.h>

#include "common/GPU/Hosted/DeviceMemory.h"
#include "common/GPU/Hosted/DeviceState.h"
#include "common/GPU/Hosted/Streams.h"

#include <cstring>

namespace hosted = PAVO::gpu::hosted;

namespace {

/// The device's streams run their work later, from the first call on.
[[maybe_unused]] const bool asynchronousStreams = (hosted::setAsynchronous(true), true);

cudaError_t result(int code) { return static_cast<cudaError_t>(hosted::record(code)); }

/// The sticky error, recorded, or `code` when there is none.
cudaError_t unlessSticky(int code) {
    const int sticky = hosted::stickyError();
    return result(sticky != cudaSuccess ? sticky : code);
}

void* stream(cudaStream_t handle) { return handle; }
void* event(cudaEvent_t handle) { return handle; }

} // namespace

cudaError_t cudaGetDevice(int* device) {
    *device = hosted::currentDevice();
    return cudaSuccess;
}

cudaError_t cudaSetDevice(int device) { return result(hosted::setCurrentDevice(device)); }

cudaError_t cudaGetDeviceCount(int* count) {
    *count = hosted::deviceCount();
    return cudaSuccess;
}

cudaError_t cudaGetDeviceProperties(cudaDeviceProp* properties, int device) {
    if (!hosted::knownDevice(device)) return result(cudaErrorInvalidDevice);
    *properties = cudaDeviceProp{};
    std::strcpy(properties->name, "Tessaline emulated CUDA device");
    properties->totalGlobalMem = hosted::totalMemory();
    properties->sharedMemPerBlock = 48 * 1024;
    properties->maxThreadsPerBlock = 1024;
    properties->maxThreadsDim[0] = properties->maxThreadsDim[1] = 1024;
    properties->maxThreadsDim[2] = 64;
    properties->maxGridSize[0] = 2147483647;
    properties->maxGridSize[1] = properties->maxGridSize[2] = 65535;
    // Compute capability 8.6, or 5.0 (a generation the build has no code for)
    // when a test asks the device to refuse the kernels.
    properties->major = hosted::kernelImagesRefused() ? 5 : 8;
    properties->minor = hosted::kernelImagesRefused() ? 0 : 6;
    properties->multiProcessorCount = 1;
    properties->l2CacheSize = 1 << 20;
    properties->maxTexture2D[0] = properties->maxTexture2D[1] = 32768;
    properties->maxSurface2D[0] = properties->maxSurface2D[1] = 32768;
    return cudaSuccess;
}

cudaError_t cudaDeviceGetAttribute(int* value, cudaDeviceAttr attribute, int device) {
    if (!hosted::knownDevice(device)) return result(cudaErrorInvalidDevice);
    *value = attribute == cudaDevAttrGlobalMemoryBusWidth ? 64 : 1000000;
    return cudaSuccess;
}

cudaError_t cudaDriverGetVersion(int* version) {
    *version = CUDART_VERSION;
    return cudaSuccess;
}

cudaError_t cudaMemGetInfo(size_t* freeBytes, size_t* totalBytes) {
    hosted::memoryInfo(*freeBytes, *totalBytes);
    return unlessSticky(cudaSuccess);
}

cudaError_t cudaStreamGetDevice(cudaStream_t handle, int* device) {
    return result(hosted::streamDevice(stream(handle), *device));
}

cudaError_t cudaStreamWaitEvent(cudaStream_t handle, cudaEvent_t marker, unsigned) {
    if (hosted::stickyError() != cudaSuccess) return unlessSticky(cudaSuccess);
    return result(hosted::streamWaitEvent(stream(handle), event(marker)));
}

cudaError_t cudaEventCreateWithFlags(cudaEvent_t* marker, unsigned) {
    void* made = nullptr;
    const int status = hosted::createEvent(made);
    *marker = static_cast<cudaEvent_t>(made);
    return result(status);
}

cudaError_t cudaEventDestroy(cudaEvent_t marker) { return result(hosted::destroyEvent(event(marker))); }

cudaError_t cudaEventRecord(cudaEvent_t marker, cudaStream_t handle) {
    if (hosted::stickyError() != cudaSuccess) return unlessSticky(cudaSuccess);
    return result(hosted::recordEvent(event(marker), stream(handle)));
}

cudaError_t cudaEventQuery(cudaEvent_t marker) {
    const int state = hosted::eventQuery(event(marker));
    // Not ready is an answer, not an error.
    if (state == cudaErrorNotReady) return cudaErrorNotReady;
    return unlessSticky(state);
}

cudaError_t cudaEventSynchronize(cudaEvent_t marker) { return unlessSticky(hosted::eventSynchronize(event(marker))); }

cudaError_t cudaMallocAsync(void** pointer, size_t bytes, cudaStream_t handle) {
    if (hosted::stickyError() != cudaSuccess) return unlessSticky(cudaSuccess);
    int device = 0;
    if (const int status = hosted::streamDevice(stream(handle), device); status != cudaSuccess) return result(status);
    const int status = hosted::allocateBuffer(pointer, bytes);
    if (status == cudaSuccess) hosted::fillUnwritten(*pointer, bytes);
    return result(status);
}

cudaError_t cudaFreeAsync(void* pointer, cudaStream_t handle) {
    return result(hosted::freeBuffer(pointer, stream(handle)));
}

cudaError_t cudaMemcpy2DAsync(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch,
                              size_t rowBytes, size_t rows, cudaMemcpyKind, cudaStream_t handle) {
    if (hosted::stickyError() != cudaSuccess) return unlessSticky(cudaSuccess);
    if (rowBytes > destinationPitch || rowBytes > sourcePitch) return result(cudaErrorInvalidValue);
    return result(hosted::enqueue(stream(handle), [=] {
        for (size_t row = 0; row < rows; ++row)
            std::memcpy(static_cast<char*>(destination) + row * destinationPitch,
                        static_cast<const char*>(source) + row * sourcePitch, rowBytes);
    }));
}

cudaError_t cudaGetLastError() { return static_cast<cudaError_t>(hosted::takeLastError()); }

const char* cudaGetErrorName(cudaError_t error) { return hosted::errorName(error); }

const char* cudaGetErrorString(cudaError_t error) { return hosted::errorString(error); }
