/*
 * Runs the dialog system with both DISPLAY and WAYLAND_DISPLAY unset. It checks that every dialog
 * call returns its negative answer at once, logging one error plus the dialog's own text at a
 * level chosen by its icon. It counts the render thread by name through /proc/self/task to show
 * the thread exists only between start and shutdown. It also shows that calls made outside that
 * span, or with an unusable lock folder, are refused before the display check.
 */
#include "ui/IDialogs.h"
#include "ui/ImguiUI.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace PAVO;
using uitest::ScopedEnv;

namespace {

// One copy of this line per refused dialog shows that the display check was reached.
constexpr const char* kNoDisplayLine =
    "[error] No display for the dialog window: DISPLAY and WAYLAND_DISPLAY are unset.";

// Each entry of /proc/self/task is a thread of this process, and its comm file holds the thread
// name. The kernel keeps at most 15 characters of that name, which is the length of the compared
// string.
int dialogThreads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "PAVO_UIRenderTh") ++count;
    }
    return count;
}

// A render node: no display of any kind.
class DialogsWithoutDisplay : public ::testing::Test {
protected:
    uitest::UiSandbox sandbox_{ICON_FILE};
    ScopedEnv display_{"DISPLAY", std::nullopt};
    ScopedEnv wayland_{"WAYLAND_DISPLAY", std::nullopt};
};

} // namespace

// The icon picks the log level of the dialog text. The yes/no box answers false, and the input box
// answers "" rather than its initial value.
TEST_F(DialogsWithoutDisplay, EveryKindReturnsAtOnceAndLeavesItsTextInTheLog) {
    const uitest::StartedDialogs started(sandbox_);
    IDialogs& dialogs = systemDialogs();
    dialogs.showInfoMessage("Info", "one", kDialogIconInfo, "OK");
    dialogs.showInfoMessageWithURL("Link", "two", "https://example.com/", "", kDialogIconWarning, "OK", 400);
    dialogs.showInfoMessageWithHelpMail("Mail", "three", kDialogIconError, "OK", 400);
    EXPECT_FALSE(dialogs.showYesNoMessage("Question", "four", kDialogIconInfo, "Yes", "No"));
    EXPECT_EQ(dialogs.showInputBox("Input", "five", "initial"), "");

    EXPECT_EQ(sandbox_.countLogLine(kNoDisplayLine), 5);
    for (const char* line : {"[info] Info: one", "[warning] Link: two", "[error] Mail: three", "[info] Question: four",
                             "[info] Input: five"})
        EXPECT_EQ(sandbox_.countLogLine(line), 1) << line;
}

TEST_F(DialogsWithoutDisplay, TheErrorBoxMessageStaysInTheLog) {
    const uitest::StartedDialogs started(sandbox_);
    showErrorDialog("TESSALINE", "Out of GPU memory.");
    EXPECT_EQ(sandbox_.countLogLine("[error] TESSALINE: Out of GPU memory."), 1);
}

TEST_F(DialogsWithoutDisplay, TheDialogThreadLivesFromStartToShutdown) {
    EXPECT_EQ(dialogThreads(), 0);
    {
        const uitest::StartedDialogs started(sandbox_);
        // A second start while the system is already started still leaves exactly one render
        // thread.
        imguiUI::start("pavo.tessaline.", sandbox_.bundleFolder(), "Tessaline", sandbox_.userFolder());
        EXPECT_EQ(dialogThreads(), 1);
        // dialogTitle prefixes the product name given to start, followed by " - ".
        EXPECT_EQ(dialogTitle("Export"), "Tessaline - Export");
    }
    EXPECT_EQ(dialogThreads(), 0);
}

// Before start and after shutdown, the text is still logged at info level, but the display check
// never runs, so its line count stays 0.
TEST_F(DialogsWithoutDisplay, RequestsOutsideStartAndShutdownAreNotShown) {
    EXPECT_FALSE(imguiUI::showYesNoMessage("Early", "before start", kDialogIconInfo, "Yes", "No"));
    { const uitest::StartedDialogs started(sandbox_); }
    EXPECT_EQ(imguiUI::showInputBox("Late", "after shutdown", "x"), "");
    EXPECT_EQ(sandbox_.countLogLine("[info] Early: before start"), 1);
    EXPECT_EQ(sandbox_.countLogLine("[info] Late: after shutdown"), 1);
    EXPECT_EQ(sandbox_.countLogLine(kNoDisplayLine), 0);
}

TEST_F(DialogsWithoutDisplay, AnUnusableLockRefusesWithAWarning) {
    const uitest::StartedDialogs started(sandbox_);
    // XDG_RUNTIME_DIR points at a folder that does not exist, which makes the dialog lock
    // unusable. The lock is checked before the display, so no display error appears.
    const ScopedEnv runtime("XDG_RUNTIME_DIR", (sandbox_.root() / "missing").string());
    EXPECT_FALSE(imguiUI::showYesNoMessage("Locked", "out", kDialogIconInfo, "Yes", "No"));
    EXPECT_EQ(sandbox_.countLogLine("[warning] Another plugin dialog is already open."), 1);
    EXPECT_EQ(sandbox_.countLogLine(kNoDisplayLine), 0);
}
