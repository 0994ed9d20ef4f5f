#include "GPU/DevicePipelines.h"

namespace PAVO {

void releaseDevicePipeline(int32_t) {
    // No device holds buffers before the first GPU render creates its pipeline.
}

} // namespace PAVO
