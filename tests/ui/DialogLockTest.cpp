/*
 * Tests DialogLock, which admits one dialog at a time across processes. It covers the lock path,
 * taken from XDG_RUNTIME_DIR or else per user in /tmp. It also covers the held, busy and
 * unavailable states inside one process and against a second process. A leftover lock file does
 * not block, and the lock comes free when its holder is killed.
 */
#include "ui/DialogLock.h"
#include "ui/DesktopDriver.h"
#include "ui/UiTestSupport.h"
#include "utils/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace PAVO;
using uitest::ScopedEnv;

namespace {
using State = DialogLock::State;
} // namespace

TEST(DialogLock, LivesInTheRuntimeFolderElseInTmpPerUser) {
    {
        // Scoped to this block, so the unset case below starts without it.
        const ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1234");
        EXPECT_EQ(dialogLockPath(), "/run/user/1234/PAVO_Resolve_ImGuiDialog_Mutex");
    }
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    // The uid suffix keeps each user's lock file apart in the shared /tmp.
    EXPECT_EQ(dialogLockPath(), "/tmp/PAVO_Resolve_ImGuiDialog_Mutex-" + std::to_string(getuid()));
}

TEST(DialogLock, OneHolderAtATimeInThisProcess) {
    const uitest::UiSandbox sandbox;
    // Built in place inside an optional so the lock can be released mid-test with reset().
    std::optional<DialogLock> first(std::in_place);
    EXPECT_EQ(first->state(), State::held);
    // A second, temporary lock in the same process is refused while `first` lives.
    EXPECT_EQ(DialogLock().state(), State::busy);
    first.reset();
    EXPECT_EQ(DialogLock().state(), State::held);
}

TEST(DialogLock, AStaleLockFileIsHarmless) {
    const uitest::UiSandbox sandbox;
    // Only the file's presence matters, and a file with no live holder leaves the lock free.
    testfiles::writeText(dialogLockPath(), "left behind by a process long gone");
    EXPECT_EQ(DialogLock().state(), State::held);
}

TEST(DialogLock, AnotherProcessHoldsItUntilItDies) {
    const uitest::UiSandbox sandbox;
    uitest::ChildRun holder({TESSALINE_UI_PROBE, "hold-lock"});
    // The probe prints "held" once it owns the lock, so the busy check below runs only after that.
    ASSERT_EQ(holder.readLine(), "held");
    EXPECT_EQ(DialogLock().state(), State::busy);
    // Killed without any chance to clean up, as a crash would end it.
    holder.stop(SIGKILL);
    // The lock is free again once the holder is gone, even though its cleanup never ran.
    EXPECT_EQ(DialogLock().state(), State::held);
}

TEST(DialogLock, AnUnusableFolderMakesTheLockUnavailable) {
    const uitest::UiSandbox sandbox;
    // Points at a folder that does not exist.
    const ScopedEnv runtime("XDG_RUNTIME_DIR", (sandbox.root() / "missing").string());
    EXPECT_EQ(DialogLock().state(), State::unavailable);
}
