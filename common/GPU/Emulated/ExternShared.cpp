// The storage of the kernels' extern __shared__ arrays, the dynamic shared
// memory of a launch. The host compiler binds such a declaration (block-scope
// extern, thread-local here) to a variable of the kernel's namespace, so each
// name a kernel declares is defined here; a new one fails to link until it
// is. Every block finds its dynamic shared memory filled with NaN.

#include "common/GPU/Emulated/Execution.h"

#include <algorithm>
#include <cstring>

namespace PAVO::gaussian_cuda {
// GaussianPasses_Cuda.cuh: the line segment and its aprons.
alignas(16) thread_local unsigned char sharedBytes[48 * 1024];
} // namespace PAVO::gaussian_cuda

namespace PAVO::cuda_emulation {

void fillSharedMemory(size_t dynamicBytes) {
    std::memset(gaussian_cuda::sharedBytes, 0xFF, std::min(dynamicBytes, sizeof gaussian_cuda::sharedBytes));
}

} // namespace PAVO::cuda_emulation
