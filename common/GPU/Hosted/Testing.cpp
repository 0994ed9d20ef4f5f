// The testing hooks of the runtimes that run in this machine's threads: both
// keep their streams, memory and asked-for failures here.

#include "common/GPU/Hosted/Testing.h"

#include "common/GPU/Hosted/DeviceMemory.h"
#include "common/GPU/Hosted/DeviceState.h"
#include "common/GPU/Hosted/Streams.h"

namespace PAVO::gpu::testing {

int createStream(Stream& stream) {
    void* made = nullptr;
    const int status = hosted::createStream(made);
    stream = static_cast<Stream>(made);
    return status;
}

int destroyStream(Stream stream) { return hosted::destroyStream(stream); }

int streamSynchronize(Stream stream) { return hosted::streamSynchronize(stream); }

void setDeviceCount(int count) { hosted::setDeviceCount(count); }

void failNextLaunches(int count, int code) { hosted::failNextLaunches(count, code); }

void faultNextKernels(int count, int code) { hosted::faultNextKernels(count, code); }

void resetDevice() { hosted::resetDevice(); }

void refuseKernelImages(bool refuse) { hosted::refuseKernelImages(refuse); }

void setMemoryTotal(size_t bytes) { hosted::setMemoryTotal(bytes); }

size_t usedBytes() { return hosted::usedBytes(); }

void failNextAllocations(int count) { hosted::failNextAllocations(count); }

void setReportedMemory(std::optional<std::pair<size_t, size_t>> freeAndTotal) {
    hosted::setReportedMemory(freeAndTotal);
}

} // namespace PAVO::gpu::testing
