#pragma once
// What a device that runs in the host's threads and memory (the CPU runtime,
// and the emulated CUDA device of the tests) keeps besides its streams and
// memory: each thread's current device and last error, the error a failed
// kernel leaves behind for good (as on a GPU), the names of the errors, and the
// failures tests ask for.

namespace PAVO::gpu::hosted {

/// Makes `code` (unless success) the calling thread's last error; returns it.
int record(int code);
/// The calling thread's last error, cleared by reading unless it is sticky.
int takeLastError();

/// The device's sticky error (kSuccess while it has none).
int stickyError();
/// Records `code` as the device's sticky error (the first one stays).
void setStickyError(int code);
/// Forgets the sticky error, as a device reset does.
void resetDevice();

/// The calling thread's current device, and the devices there are.
int currentDevice();
int setCurrentDevice(int device);
int deviceCount();
void setDeviceCount(int count);
bool knownDevice(int device);

/// Makes the next `count` launches fail with `code` without running.
void failNextLaunches(int count, int code);
/// The error the next launch fails with, if one was asked for.
int takeLaunchFailure();
/// Makes the next `count` kernels fault while they run, with `code`.
void faultNextKernels(int count, int code);
/// The fault the next kernel meets while it runs, if one was asked for.
int takeKernelFault();
/// Makes the devices report that they cannot run this build's kernels.
void refuseKernelImages(bool refuse);
bool kernelImagesRefused();

/// CUDA's name and description of an error code.
const char* errorName(int code);
const char* errorString(int code);

} // namespace PAVO::gpu::hosted
