#pragma once
// The CUDA runtime of the emulated device: the part of NVIDIA's runtime API
// and device built-ins that Tessaline's CUDA sources use, so that the host
// compiler builds those very sources and the tests run them here
// (common/GPU/Emulated). The emulated build presents it under the name of
// NVIDIA's header, cuda_runtime.h, through a header CMake writes into the
// build tree. A test dependency only: no shipped build includes it.

#include <emulated_cuda/Api.h>
#include <emulated_cuda/Builtins.h>
#include <emulated_cuda/Launch.h>
#include <emulated_cuda/Types.h>
