#pragma once
// A GPU that faulted for good: once a kernel leaves a sticky error (an
// illegal address, a launch failure), every call on the device fails until
// the process ends, so the GPU path is off for every render on that device
// from then on. Where the CUDA path's images are host memory (the CPU runtime,
// the emulated device) later frames render on the CPU renderer instead; a GPU
// host's images live in the lost device, so its later frames fail.

#include "common/GPU/GpuErrors.h"

namespace PAVO {

/// Records that `device` is lost when `e` is a sticky error, with one log line.
void noteGpuFailure(int device, const CudaMemoryException& e);

/// Whether `device` was lost.
bool gpuLost(int device);

} // namespace PAVO
