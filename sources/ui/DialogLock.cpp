#include "ui/DialogLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace PAVO {

namespace {
constexpr const char* kLockName = "PAVO_Resolve_ImGuiDialog_Mutex";
} // namespace

std::string dialogLockPath() {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir != nullptr && runtimeDir[0] != '\0') return std::string(runtimeDir) + "/" + kLockName;
    return std::string("/tmp/") + kLockName + "-" + std::to_string(getuid());
}

DialogLock::DialogLock() {
    // O_NOFOLLOW: in a shared folder a planted link must not point the lock elsewhere.
    fd_ = open(dialogLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    int result = 0;
    while ((result = flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0)
        state_ = State::held;
    else if (errno == EWOULDBLOCK)
        state_ = State::busy;
}

DialogLock::~DialogLock() {
    // Closing the only descriptor of this open file releases the lock.
    if (fd_ >= 0) close(fd_);
}

} // namespace PAVO
