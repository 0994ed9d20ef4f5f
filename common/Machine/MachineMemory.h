#pragma once
// How much memory this process can still take from the machine. The CPU
// runtime reports it as its device memory and the command-line renderer
// checks image headers against it, so that a frame that cannot fit is
// refused at once instead of the system paging for minutes.

#include <cstdint>
#include <filesystem>

namespace PAVO {

/// The memory the machine can still give, in bytes: the kernel's estimate of
/// available memory ("MemAvailable" of `root`/proc/meminfo), lowered to what
/// the process's memory control group still allows (its limit, or a smaller
/// one of a group above it, less what the group uses apart from file cache it
/// can drop). cgroup v2 and v1 are read under `root`/sys/fs/cgroup. Files that
/// are missing or unreadable count as no limit; without any figure the result
/// is 0. `root` is "/" except in tests.
std::uint64_t availableMemory(const std::filesystem::path& root = "/");

/// availableMemory() plus the memory the C library's allocator holds free for
/// this process (freed buffers it keeps for reuse).
std::uint64_t allocatableMemory();

} // namespace PAVO
