#pragma once
// What kernel code sees of the device, whichever back end runs it: the
// TESSALINE_HD marker for functions shared by host and device code, the vector
// types, and texture and surface views of GPU images. Kernel headers include
// only this file; they use no std containers, exceptions, virtual calls or
// allocation.

#if defined(TESSALINE_GPU_BACKEND_CUDA)
#include "common/GPU/CUDA/DeviceTypes_Cuda.h"
#else
#include "common/GPU/CPU/DeviceTypes_CPU.h"
#endif

#include "common/GPU/VectorMath.h"
