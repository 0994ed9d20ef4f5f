#include "utils/UserFolders.h"

#include "utils/PluginLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace PAVO {

namespace {

// An empty or relative variable is treated like an unset one: it names no
// folder that does not depend on the working folder.
const char* absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// The home folder the password database gives the user (a render node's
// service account may run without HOME).
std::optional<std::string> passwordHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::string(found->pw_dir);
}

// Where the user's data lives, and the folder above it that must already exist:
// a user's home or data home is never made by us.
struct DataHome {
    std::string existing;
    std::string folder;
};

std::optional<DataHome> dataHome() {
    if (const char* dataHome = absoluteEnv("XDG_DATA_HOME")) return DataHome{dataHome, dataHome};
    std::optional<std::string> home;
    if (const char* variable = absoluteEnv("HOME"))
        home = variable;
    else
        home = passwordHome();
    if (!home) return std::nullopt;
    return DataHome{*home, *home + "/.local/share"};
}

std::string systemErrorText(int number) { return std::strerror(number); }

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
    const std::optional<DataHome> home = dataHome();
    return home ? home->folder + "/PAVO/" : std::string();
}

std::string productUserFolder(const std::string& productName, int major, int minor) {
    const std::string maker = makerFolder();
    if (maker.empty()) return {};
    return maker + productName + std::to_string(major) + std::to_string(minor) + kPathSeparator;
}

std::string prepareUserFolder(const std::string& userFolder) {
    const std::optional<DataHome> home = dataHome();
    if (!home || userFolder.empty())
        return "no home folder is known (HOME is unset and the password database names none)";
    std::error_code error;
    if (!std::filesystem::is_directory(home->existing, error))
        return home->existing +
               (std::filesystem::exists(home->existing, error) ? " is not a folder" : " does not exist");
    for (const char* sub : {"", "presets/", "log/", "config/"}) {
        const std::string folder = userFolder + sub;
        std::filesystem::create_directories(folder, error);
        if (error) return "cannot make " + folder + ": " + error.message();
    }
    // Permissions alone do not tell (a read-only mount, an ACL): a file is made and removed.
    std::string probe = userFolder + ".write-test-XXXXXX";
    const int fd = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return "cannot write in " + userFolder + ": " + systemErrorText(errno);
    close(fd);
    unlink(probe.c_str());
    return {};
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

bool openUserSubfolder(const std::string& userFolder, const std::string& sub) {
    // Never the sub-folder alone, which would be relative to the working folder.
    return !userFolder.empty() && openFolder(userFolder + sub + kPathSeparator);
}

} // namespace PAVO
