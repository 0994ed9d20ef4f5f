#include "common/Machine/MachineMemory.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <malloc.h>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/sysinfo.h>

namespace PAVO {

namespace {

namespace fs = std::filesystem;
using Bytes = std::uint64_t;

std::optional<Bytes> parseNumber(std::string_view text) {
    Bytes value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

/// A file holding one number ("max" and anything else that is not a number: nothing).
std::optional<Bytes> fileNumber(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text)) return std::nullopt;
    return parseNumber(text);
}

/// The number after `key` on a line of a "key value" file (memory.stat, meminfo with its colons).
std::optional<Bytes> fieldNumber(const fs::path& file, std::string_view key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(key) || line.size() == key.size() || (line[key.size()] != ' ' && line[key.size()] != ':'))
            continue;
        const std::size_t digits = line.find_first_of("0123456789", key.size());
        if (digits != std::string::npos) return parseNumber(std::string_view(line).substr(digits));
    }
    return std::nullopt;
}

/// What a group may still take: its limit less what it uses, not counting file cache it can drop.
std::optional<Bytes> roomUnder(std::optional<Bytes> limit, std::optional<Bytes> usage, std::optional<Bytes> cache) {
    if (!limit) return std::nullopt;
    const Bytes used = usage.value_or(0) - std::min(usage.value_or(0), cache.value_or(0));
    return *limit - std::min(*limit, used);
}

void keepSmaller(std::optional<Bytes>& best, std::optional<Bytes> candidate) {
    if (candidate && (!best || *candidate < *best)) best = candidate;
}

/// The process's group folder below `mount`; the mount itself when the group
/// is not visible there (a container whose own group is mounted as the root).
fs::path groupFolder(const fs::path& mount, const std::string& group) {
    const fs::path relative = fs::path(group).relative_path();
    std::error_code error;
    return !relative.empty() && fs::is_directory(mount / relative, error) ? mount / relative : mount;
}

/// The room of the process's cgroup v2 group and every group above it.
std::optional<Bytes> unifiedRoom(const fs::path& mount, const std::string& group) {
    std::optional<Bytes> room;
    for (fs::path folder = groupFolder(mount, group);; folder = folder.parent_path()) {
        keepSmaller(room, roomUnder(fileNumber(folder / "memory.max"), fileNumber(folder / "memory.current"),
                                    fieldNumber(folder / "memory.stat", "inactive_file")));
        if (folder == mount || !folder.has_relative_path()) break;
    }
    return room;
}

/// The room of the process's cgroup v1 memory group (its limit covers the groups above it).
std::optional<Bytes> legacyRoom(const fs::path& mount, const std::string& group) {
    const fs::path folder = groupFolder(mount, group);
    std::optional<Bytes> limit = fieldNumber(folder / "memory.stat", "hierarchical_memory_limit");
    if (!limit) limit = fileNumber(folder / "memory.limit_in_bytes");
    return roomUnder(limit, fileNumber(folder / "memory.usage_in_bytes"),
                     fieldNumber(folder / "memory.stat", "total_inactive_file"));
}

/// The room the process's memory control groups leave, from /proc/self/cgroup
/// lines "0::/path" (v2) and "N:controllers:/path" with "memory" among the controllers (v1).
std::optional<Bytes> cgroupRoom(const fs::path& root) {
    std::optional<Bytes> room;
    std::ifstream in(root / "proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        if (line.starts_with("0::"))
            keepSmaller(room, unifiedRoom(root / "sys/fs/cgroup", group));
        else if (("," + controllers + ",").find(",memory,") != std::string::npos)
            keepSmaller(room, legacyRoom(root / "sys/fs/cgroup/memory", group));
    }
    return room;
}

/// The kernel's estimate of memory available without swapping; the free and
/// buffer memory where /proc gives none.
Bytes machineAvailable(const fs::path& root) {
    if (const std::optional<Bytes> kilobytes = fieldNumber(root / "proc/meminfo", "MemAvailable"))
        return *kilobytes * 1024;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    return (static_cast<Bytes>(info.freeram) + info.bufferram) * info.mem_unit;
}

} // namespace

std::uint64_t availableMemory(const std::filesystem::path& root) {
    const Bytes machine = machineAvailable(root);
    const std::optional<Bytes> group = cgroupRoom(root);
    return group ? std::min(machine, *group) : machine;
}

std::uint64_t allocatableMemory() { return availableMemory() + mallinfo2().fordblks; }

} // namespace PAVO
