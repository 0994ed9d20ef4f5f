#pragma once

#include <cstdint>

namespace PAVO {

/// Frees the GPU images and filters that the pipeline of `device` holds; the
/// device's clearance stays, so its next render allocates them again.
void releaseDevicePipeline(int32_t device);

} // namespace PAVO
