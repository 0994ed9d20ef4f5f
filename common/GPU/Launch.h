#pragma once
// launch2D(stream, width, height, kernel): runs kernel(x, y) for every pixel.
// Kernels are functors whose call operator is TESSALINE_HD; a source that
// launches them is compiled by nvcc in CUDA builds.

#if defined(TESSALINE_GPU_BACKEND_CUDA)
#include "common/GPU/CUDA/Launch_Cuda.cuh"
#else
#include "common/GPU/CPU/Launch_CPU.h"
#endif
