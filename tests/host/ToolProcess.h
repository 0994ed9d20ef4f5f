#pragma once
// tessaline-render as a process of its own, for what only a whole process
// shows: signals, a file size limit, another user.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rendertest {

/// How the process is started, beyond its arguments.
struct ToolSetting {
    /// Variables to set (a value) or remove (nothing), over the test's environment.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    /// The largest file it may write, in bytes; writing past it fails with EFBIG,
    /// as writing to a full disk fails (SIGXFSZ is ignored).
    std::optional<unsigned long> fileSizeLimit;
    /// Runs as this user and group (only a test running as root can ask).
    std::optional<uid_t> user;
};

/// A running tessaline-render; its standard error goes to `errFile`.
class ToolProcess {
public:
    ToolProcess(const std::vector<std::string>& arguments, const std::filesystem::path& errFile,
                const ToolSetting& setting = {});
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    void signal(int number) const;
    /// Waits for the end; the status as a shell reports it (128 + signal when killed).
    int wait();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

/// Runs tessaline-render to its end; the exit status, with standard error in `err`.
int runTool(const std::vector<std::string>& arguments, std::string& err, const std::filesystem::path& errFile,
            const ToolSetting& setting = {});

} // namespace rendertest
