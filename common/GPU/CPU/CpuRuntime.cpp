// The runtime calls of the CPU runtime: the device, stream, event and memory
// calls of a device in the host's threads (common/GPU/Hosted), and its devices'
// properties.

#include "common/GPU/CPU/CpuRuntime.h"

#include "common/GPU/Hosted/DeviceMemory.h"
#include "common/GPU/Hosted/DeviceState.h"
#include "common/GPU/Hosted/Streams.h"
#include "common/GPU/Runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace PAVO::gpu {

namespace cpu {

void setAsynchronous(bool on) { hosted::setAsynchronous(on); }

bool asynchronous() { return hosted::asynchronous(); }

int enqueue(Stream stream, std::function<void()> work) {
    // The pool is made first, so that it outlives the streams' workers that use it.
    threadCount();
    return hosted::enqueue(stream, std::move(work));
}

} // namespace cpu

int streamDevice(Stream stream, int& device) { return hosted::streamDevice(stream, device); }

int getDevice(int& device) {
    device = hosted::currentDevice();
    return kSuccess;
}

int setDevice(int device) { return hosted::setCurrentDevice(device); }

int deviceCount(int& count) {
    count = hosted::deviceCount();
    return kSuccess;
}

int deviceProperties(int device, DeviceProperties& properties) {
    if (!hosted::knownDevice(device)) return hosted::record(kErrorInvalidDevice);
    properties = DeviceProperties{};
    properties.name = "Tessaline CPU runtime";
    properties.totalMemory = hosted::totalMemory();
    properties.multiProcessorCount = static_cast<int>(cpu::threadCount());
    // The limits the kernels are written for, as on a current GPU.
    properties.maxSurface2D[0] = properties.maxSurface2D[1] = cpu::kMaxImageExtent;
    properties.maxTexture2D[0] = properties.maxTexture2D[1] = cpu::kMaxImageExtent;
    properties.maxGridSize[0] = 2147483647;
    properties.maxGridSize[1] = properties.maxGridSize[2] = 65535;
    properties.sharedMemPerBlock = 49152;
    return kSuccess;
}

int memoryInfo(size_t& freeBytes, size_t& totalBytes) {
    hosted::memoryInfo(freeBytes, totalBytes);
    return kSuccess;
}

int checkDriver() { return kSuccess; }

int checkKernelImage(int device) {
    if (!hosted::knownDevice(device)) return hosted::record(kErrorInvalidDevice);
    return hosted::kernelImagesRefused() ? hosted::record(kErrorNoKernelImage) : kSuccess;
}

int createEvent(Event& event) { return hosted::createEvent(event); }

int destroyEvent(Event event) { return hosted::destroyEvent(event); }

int recordEvent(Event event, Stream stream) { return hosted::recordEvent(event, stream); }

int streamWaitEvent(Stream stream, Event event) { return hosted::streamWaitEvent(stream, event); }

int eventQuery(Event event) { return hosted::eventQuery(event); }

int eventSynchronize(Event event) { return hosted::eventSynchronize(event); }

int mallocAsync(void** pointer, size_t bytes, Stream stream) {
    int device = 0;
    if (const int status = streamDevice(stream, device); status != kSuccess) return status;
    return hosted::allocateBuffer(pointer, bytes);
}

int freeAsync(void* pointer, Stream stream) { return hosted::freeBuffer(pointer, stream); }

int copy2DAsync(void* destination, size_t destinationPitch, const void* source, size_t sourcePitch, size_t rowBytes,
                size_t rows, Stream stream) {
    if (rowBytes > destinationPitch || rowBytes > sourcePitch) return hosted::record(kErrorInvalidValue);
    return cpu::enqueue(stream, [=] {
        for (size_t row = 0; row < rows; ++row)
            std::memcpy(static_cast<char*>(destination) + row * destinationPitch,
                        static_cast<const char*>(source) + row * sourcePitch, rowBytes);
    });
}

int lastError() { return hosted::takeLastError(); }

namespace detail {
void accessOutside(int x, int y, int width, int height) {
    std::fprintf(stderr, "GPU image access at (%d, %d) outside its %d x %d pixels\n", x, y, width, height);
    std::abort();
}
} // namespace detail

const char* errorName(int code) { return hosted::errorName(code); }

const char* errorString(int code) { return hosted::errorString(code); }

} // namespace PAVO::gpu
