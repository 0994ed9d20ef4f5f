#pragma once
// The device-agnostic kernel header's old place, for code outside the GPU
// layer that still includes it here: the header is common/GPU/Kernel/Device.h.

#include "common/GPU/Kernel/Device.h"
