#pragma once
// The memory of a device that runs in the host's memory (the CPU runtime, and
// the emulated CUDA device of the tests): what its images and buffers hold
// against what the machine can give, the figures memory queries report, and
// the allocation failures tests ask for.

#include <cstddef>
#include <optional>
#include <utility>

namespace PAVO::gpu::hosted {

/// Reserves bytes for an image or buffer: false when the memory is exhausted
/// (or a failure was asked for).
bool reserve(size_t bytes);
void release(size_t bytes);

/// Device memory: the images held plus what the machine can still give (see
/// PAVO::allocatableMemory), or what a test pretends.
size_t totalMemory();
size_t usedBytes();
/// Free and total memory as a memory query reports them.
void memoryInfo(size_t& freeBytes, size_t& totalBytes);

/// Device memory tests pretend instead of the machine's.
void setMemoryTotal(size_t bytes);
/// Makes the next `count` reservations fail.
void failNextAllocations(int count);
/// Free and total figures that memory queries report instead of the real ones.
void setReportedMemory(std::optional<std::pair<size_t, size_t>> freeAndTotal);

/// A buffer of `bytes`, 64-byte aligned, counted against the memory: kSuccess
/// or kErrorMemoryAllocation.
int allocateBuffer(void** pointer, size_t bytes);
/// Frees `pointer` (from allocateBuffer) once `stream` reaches the free.
int freeBuffer(void* pointer, void* stream);

/// Fills fresh device memory so that a read of what nothing wrote shows: every
/// byte 0xFF, every float a NaN.
void fillUnwritten(void* memory, size_t bytes);

} // namespace PAVO::gpu::hosted
