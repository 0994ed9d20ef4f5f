// The memory the machine can still give, read from /proc and the memory
// control groups of a made-up machine.

#include "common/Machine/MachineMemory.h"

#include "support/TempHome.h"
#include "utils/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using testfiles::writeText;

constexpr std::uint64_t kMiB = 1048576;

/// A machine with 8 GiB available as far as the kernel sees, and the given
/// files (paths relative to its root).
class MadeUpMachine {
public:
    explicit MadeUpMachine(const std::map<std::string, std::string>& files) {
        write("proc/meminfo", "MemTotal:       16777216 kB\nMemFree:         1048576 kB\n"
                              "MemAvailable:    8388608 kB\nBuffers:           1024 kB\n");
        for (const auto& [path, text] : files) write(path, text);
    }
    const fs::path& root() const { return home_.root(); }

private:
    void write(const std::string& path, const std::string& text) {
        fs::create_directories((root() / path).parent_path());
        writeText(root() / path, text);
    }
    testsupport::TempHome home_;
};

std::string bytes(std::uint64_t mebibytes) { return std::to_string(mebibytes * kMiB) + "\n"; }

TEST(MachineMemory, IsWhatTheKernelCallsAvailableWithoutAGroupLimit) {
    // No group files at all; then a v1 group without a limit (the kernel's
    // "unlimited" is a huge number) and a v2 group whose limit is "max".
    const MadeUpMachine bare({});
    EXPECT_EQ(PAVO::availableMemory(bare.root()), 8192 * kMiB);
    const MadeUpMachine legacy({{"proc/self/cgroup", "5:cpu,cpuacct:/\n4:memory:/job\n0::/\n"},
                                {"sys/fs/cgroup/memory/job/memory.stat",
                                 "cache 0\nhierarchical_memory_limit 9223372036854771712\ntotal_inactive_file 0\n"},
                                {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", bytes(100)}});
    EXPECT_EQ(PAVO::availableMemory(legacy.root()), 8192 * kMiB);
    const MadeUpMachine unified({{"proc/self/cgroup", "0::/job\n"},
                                 {"sys/fs/cgroup/job/memory.max", "max\n"},
                                 {"sys/fs/cgroup/job/memory.current", bytes(100)}});
    EXPECT_EQ(PAVO::availableMemory(unified.root()), 8192 * kMiB);
}

TEST(MachineMemory, IsWhatTheGroupLimitLeaves) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::uint64_t expectedMiB;
    };
    const std::vector<Case> cases = {
        // 1024 limit − (768 used − 256 droppable file cache) = 512.
        {"v2 limit of a group above",
         {{"proc/self/cgroup", "0::/user.slice/job\n"},
          {"sys/fs/cgroup/user.slice/job/memory.max", "max\n"},
          {"sys/fs/cgroup/user.slice/job/memory.current", bytes(700)},
          {"sys/fs/cgroup/user.slice/memory.max", bytes(1024)},
          {"sys/fs/cgroup/user.slice/memory.current", bytes(768)},
          {"sys/fs/cgroup/user.slice/memory.stat", "anon 1\ninactive_file " + bytes(256) + "active_file 5\n"}},
         512},
        // The group's own limit is the tighter one: 100 − 40.
        {"v2 own limit",
         {{"proc/self/cgroup", "0::/user.slice/job\n"},
          {"sys/fs/cgroup/user.slice/job/memory.max", bytes(100)},
          {"sys/fs/cgroup/user.slice/job/memory.current", bytes(40)},
          {"sys/fs/cgroup/user.slice/memory.max", bytes(1024)},
          {"sys/fs/cgroup/user.slice/memory.current", bytes(768)}},
         60},
        // A container sees its own group as the root of the mount: 256 − 0.
        {"v2 group mounted as the root",
         {{"proc/self/cgroup", "0::/system.slice/container-1.scope\n"},
          {"sys/fs/cgroup/memory.max", bytes(256)},
          {"sys/fs/cgroup/memory.current", bytes(0)}},
         256},
        // 512 − (128 used − 0 cache) = 384.
        {"v1 hierarchical limit",
         {{"proc/self/cgroup", "4:memory:/job\n"},
          {"sys/fs/cgroup/memory/job/memory.stat",
           "hierarchical_memory_limit " + bytes(512) + "total_inactive_file 0\n"},
          {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", bytes(128)}},
         384},
        // A group above its limit (reclaim has not caught up) has no room.
        {"v2 above the limit",
         {{"proc/self/cgroup", "0::/job\n"},
          {"sys/fs/cgroup/job/memory.max", bytes(100)},
          {"sys/fs/cgroup/job/memory.current", bytes(120)}},
         0},
        // The kernel's figure is the smaller one: 8192 against a 16 GiB limit.
        {"limit above what is available",
         {{"proc/self/cgroup", "0::/job\n"},
          {"sys/fs/cgroup/job/memory.max", bytes(16384)},
          {"sys/fs/cgroup/job/memory.current", bytes(0)}},
         8192},
    };
    for (const Case& c : cases) {
        const MadeUpMachine machine(c.files);
        EXPECT_EQ(PAVO::availableMemory(machine.root()), c.expectedMiB * kMiB) << c.what;
    }
}

TEST(MachineMemory, ThisMachineCanGiveSomething) { EXPECT_GT(PAVO::availableMemory(), 0u); }

} // namespace
