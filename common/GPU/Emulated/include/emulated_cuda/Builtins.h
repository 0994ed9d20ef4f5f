#pragma once
// What device code sees of the emulated device: the thread's place in its
// block and grid, the block barrier, texture and surface reads and writes, and
// the integer and float min and max of CUDA's maths library. Each thread of a
// block runs on a fiber of its own (Fibers.cpp), so that __syncthreads waits
// for the whole block.

#include <emulated_cuda/Types.h>

/// The running thread's index in its block and its block's in the grid, and
/// the sizes of both, set before each of the block's fibers runs.
extern thread_local uint3 threadIdx;
extern thread_local uint3 blockIdx;
extern thread_local dim3 blockDim;
extern thread_local dim3 gridDim;

namespace PAVO::cuda_emulation {

/// Waits until every thread of the block has reached a barrier (a thread that
/// ends first is a fault of the launch).
void syncThreads();

/// Element (x, y) of a texture as its descriptor reads it: coordinates
/// normalised or not, point or linear filtering, its address modes; `bytes`
/// the size of the element type read.
void fetchTexture(cudaTextureObject_t texture, float x, float y, void* value, size_t bytes);
/// Surface access at byte x `xBytes` of row y: a fault outside the array or at
/// an address not aligned to the value's size.
void readSurface(cudaSurfaceObject_t surface, int xBytes, int y, void* value, size_t bytes);
void writeSurface(cudaSurfaceObject_t surface, int xBytes, int y, const void* value, size_t bytes);

} // namespace PAVO::cuda_emulation

inline void __syncthreads() { PAVO::cuda_emulation::syncThreads(); }

template <class T>
T tex2D(cudaTextureObject_t texture, float x, float y) {
    T value;
    PAVO::cuda_emulation::fetchTexture(texture, x, y, &value, sizeof value);
    return value;
}
template <class T>
T surf2Dread(cudaSurfaceObject_t surface, int xBytes, int y) {
    T value;
    PAVO::cuda_emulation::readSurface(surface, xBytes, y, &value, sizeof value);
    return value;
}
template <class T>
void surf2Dwrite(T value, cudaSurfaceObject_t surface, int xBytes, int y) {
    PAVO::cuda_emulation::writeSurface(surface, xBytes, y, &value, sizeof value);
}

inline int min(int a, int b) { return a < b ? a : b; }
inline int max(int a, int b) { return a > b ? a : b; }
inline unsigned min(unsigned a, unsigned b) { return a < b ? a : b; }
inline unsigned max(unsigned a, unsigned b) { return a > b ? a : b; }
inline float min(float a, float b) { return __builtin_fminf(a, b); }
inline float max(float a, float b) { return __builtin_fmaxf(a, b); }
