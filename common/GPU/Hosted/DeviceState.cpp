#include "common/GPU/Hosted/DeviceState.h"

#include "common/GPU/Runtime.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace PAVO::gpu::hosted {

namespace {
// As with CUDA, each thread has its own current device and last error.
thread_local int current = 0;
thread_local int lastRecorded = kSuccess;

std::atomic<int> count{1};
std::atomic<int> sticky{kSuccess};
std::atomic<bool> refuseKernels{false};

/// Failures asked for: the next `count` events fail with `code`.
struct AskedFailures {
    std::mutex mutex;
    int count = 0;
    int code = kSuccess;

    void ask(int n, int c) {
        std::lock_guard<std::mutex> lock(mutex);
        count = n;
        code = c;
    }
    int take() {
        std::lock_guard<std::mutex> lock(mutex);
        if (count <= 0) return kSuccess;
        --count;
        return code;
    }
};
AskedFailures launchFailures, kernelFaults;
} // namespace

int record(int code) {
    if (code != kSuccess) lastRecorded = code;
    return code;
}

int takeLastError() {
    if (const int error = stickyError(); error != kSuccess) return error;
    return std::exchange(lastRecorded, kSuccess);
}

int stickyError() { return sticky.load(); }

void setStickyError(int code) {
    int none = kSuccess;
    sticky.compare_exchange_strong(none, code);
}

void resetDevice() { sticky = kSuccess; }

int currentDevice() { return current; }

int setCurrentDevice(int device) {
    if (!knownDevice(device)) return record(kErrorInvalidDevice);
    current = device;
    return kSuccess;
}

int deviceCount() { return count; }

void setDeviceCount(int n) { count = std::max(1, n); }

bool knownDevice(int device) { return device >= 0 && device < count; }

void failNextLaunches(int n, int code) { launchFailures.ask(n, code); }

int takeLaunchFailure() { return launchFailures.take(); }

void faultNextKernels(int n, int code) { kernelFaults.ask(n, code); }

int takeKernelFault() { return kernelFaults.take(); }

void refuseKernelImages(bool refuse) { refuseKernels = refuse; }

bool kernelImagesRefused() { return refuseKernels; }

const char* errorName(int code) {
    switch (code) {
    case kSuccess:
        return "cudaSuccess";
    case kErrorInvalidValue:
        return "cudaErrorInvalidValue";
    case kErrorMemoryAllocation:
        return "cudaErrorMemoryAllocation";
    case kErrorInvalidConfiguration:
        return "cudaErrorInvalidConfiguration";
    case kErrorInsufficientDriver:
        return "cudaErrorInsufficientDriver";
    case kErrorNoDevice:
        return "cudaErrorNoDevice";
    case kErrorInvalidDevice:
        return "cudaErrorInvalidDevice";
    case kErrorNoKernelImage:
        return "cudaErrorNoKernelImageForDevice";
    case kErrorInvalidResourceHandle:
        return "cudaErrorInvalidResourceHandle";
    case kErrorNotReady:
        return "cudaErrorNotReady";
    case kErrorIllegalAddress:
        return "cudaErrorIllegalAddress";
    case kErrorLaunchOutOfResources:
        return "cudaErrorLaunchOutOfResources";
    case kErrorMisalignedAddress:
        return "cudaErrorMisalignedAddress";
    case kErrorLaunchFailure:
        return "cudaErrorLaunchFailure";
    default:
        return "cudaErrorUnknown";
    }
}

const char* errorString(int code) {
    switch (code) {
    case kSuccess:
        return "no error";
    case kErrorInvalidValue:
        return "invalid argument";
    case kErrorMemoryAllocation:
        return "out of memory";
    case kErrorInvalidConfiguration:
        return "invalid configuration argument";
    case kErrorInsufficientDriver:
        return "CUDA driver version is insufficient for CUDA runtime version";
    case kErrorNoDevice:
        return "no CUDA-capable device is detected";
    case kErrorInvalidDevice:
        return "invalid device ordinal";
    case kErrorNoKernelImage:
        return "no kernel image is available for execution on the device";
    case kErrorInvalidResourceHandle:
        return "invalid resource handle";
    case kErrorNotReady:
        return "device not ready";
    case kErrorIllegalAddress:
        return "an illegal memory access was encountered";
    case kErrorLaunchOutOfResources:
        return "too many resources requested for launch";
    case kErrorMisalignedAddress:
        return "misaligned address";
    case kErrorLaunchFailure:
        return "unspecified launch failure";
    default:
        return "unknown error";
    }
}

} // namespace PAVO::gpu::hosted
