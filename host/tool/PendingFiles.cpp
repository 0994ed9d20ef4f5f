#include "PendingFiles.h"

#include <ofxhost/HostError.h>

#include <cerrno>
#include <charconv>
#include <mutex>
#include <optional>
#include <set>
#include <signal.h>
#include <unistd.h>

namespace render {

namespace {

/// The temporaries of this process that are not renamed or removed yet, and
/// the folders it has cleaned of dead runs' temporaries.
struct Registry {
    std::mutex mutex;
    std::multiset<std::string> temporaries;
    std::set<std::string> cleanedFolders;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

const std::string& hostName() {
    static const std::string name = [] {
        char text[256] = {};
        if (gethostname(text, sizeof text - 1) != 0 || text[0] == '\0') return std::string("localhost");
        return std::string(text);
    }();
    return name;
}

std::string marker() {
    std::string text = ".tmp-";
    return text.append(hostName()).append("-");
}

/// The process that made `name`, when it is a temporary of this machine's runs.
std::optional<pid_t> temporaryOwner(const std::string& name) {
    const std::string tag = marker();
    const std::size_t at = name.rfind(tag);
    if (!name.starts_with('.') || at == std::string::npos || at < 2) return std::nullopt;
    const char* digits = name.data() + at + tag.size();
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits, name.data() + name.size(), pid);
    // The pid is followed by the target's extension, or nothing.
    if (error != std::errc() || end == digits || pid <= 0 || (end != name.data() + name.size() && *end != '.'))
        return std::nullopt;
    return pid;
}

bool processGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

/// Removes from `folder` the temporaries of runs on this machine that no
/// longer exist (killed, or the machine lost power), once per process.
void removeDeadRunsTemporaries(const std::filesystem::path& folder) {
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (!r.cleanedFolders.insert(folder.string()).second) return;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::optional<pid_t> owner = temporaryOwner(entry->path().filename().string());
        std::error_code ignored;
        if (owner && processGone(*owner)) std::filesystem::remove(entry->path(), ignored);
    }
}

} // namespace

std::filesystem::path temporaryName(const std::filesystem::path& target) {
    // Appended piece by piece: GCC 12 at -O3 misreads "." + std::string as an overlapping copy.
    std::string name = ".";
    name.append(target.stem().string()).append(marker()).append(std::to_string(getpid()));
    name.append(target.extension().string());
    return target.parent_path() / name;
}

PendingFile::PendingFile(std::filesystem::path target) : temporary_(temporaryName(target)), target_(std::move(target)) {
    removeDeadRunsTemporaries(target_.has_parent_path() ? target_.parent_path() : std::filesystem::path("."));
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.temporaries.insert(temporary_.string());
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : temporary_(std::move(other.temporary_)), target_(std::move(other.target_)) {
    other.temporary_.clear();
}

PendingFile::~PendingFile() {
    if (temporary_.empty()) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    ::unlink(temporary_.c_str());
    r.temporaries.erase(r.temporaries.find(temporary_.string()));
}

void PendingFile::commit() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) throw ofxhost::HostError("cannot write " + target_.string() + ": " + error.message());
    r.temporaries.erase(r.temporaries.find(temporary_.string()));
    temporary_.clear();
}

void abandonPendingFiles() {
    Registry& r = registry();
    r.mutex.lock();
    for (const std::string& temporary : r.temporaries) ::unlink(temporary.c_str());
}

} // namespace render
