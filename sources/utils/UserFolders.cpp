#include "utils/UserFolders.h"

#include "utils/PluginLog.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace PAVO {

namespace {

// An empty variable is treated like an unset one: it names no folder.
const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Waits for the child in the background so that it never stays a zombie and
// the caller (a host action thread) is not held up by the file browser.
void reapInBackground(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

std::string makerFolder() {
    if (const char* dataHome = nonEmptyEnv("XDG_DATA_HOME")) return std::string(dataHome) + "/PAVO/";
    if (const char* home = nonEmptyEnv("HOME")) return std::string(home) + "/.local/share/PAVO/";
    return {};
}

std::string productUserFolder(const std::string& productName, int major, int minor) {
    return makerFolder() + productName + std::to_string(major) + std::to_string(minor) + kPathSeparator;
}

bool createFolder(const std::string& path) { return std::filesystem::create_directory(path); }

bool openFolder(const std::string& path) {
    std::string program = "xdg-open";
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        writeLogLine("Failed to open " + path, kLogError, false);
        return false;
    }
    reapInBackground(pid);
    return true;
}

} // namespace PAVO
