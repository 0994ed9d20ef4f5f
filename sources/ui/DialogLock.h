#pragma once

#include <string>

namespace PAVO {

/// The lock file that lets one dialog be open at a time across every process
/// of the user: "PAVO_Resolve_ImGuiDialog_Mutex" in `$XDG_RUNTIME_DIR`, or
/// "PAVO_Resolve_ImGuiDialog_Mutex-" + user id in /tmp when that is unset, so
/// that another user's file there never blocks this user's dialogs.
std::string dialogLockPath();

/// One attempt to take the dialog lock, held until destruction. The lock is an
/// exclusive flock on a descriptor of its own, so it also keeps out a second
/// request of this process, and the kernel drops it when the process ends,
/// however it ends: a lock file left behind is harmless.
class DialogLock {
public:
    enum class State {
        held,       // this object holds the lock
        busy,       // another dialog holds it
        unavailable // the lock file cannot be opened
    };

    DialogLock();
    ~DialogLock();
    DialogLock(const DialogLock&) = delete;
    DialogLock& operator=(const DialogLock&) = delete;

    State state() const { return state_; }

private:
    int fd_ = -1;
    State state_ = State::unavailable;
};

} // namespace PAVO
