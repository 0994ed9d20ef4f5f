/*
 * Implements the helpers the UI tests share: scoped environment variables, a sandbox with private
 * folders and its own log, a start/shutdown guard for the dialog system, scripted fake desktop
 * programs and a polling wait. UiSandbox relies on member order. home_ is built first, so
 * makeRuntimeDir can create a run folder inside it before runtimeDir_ points XDG_RUNTIME_DIR
 * there, and the log opens last, once the folders exist.
 */
#include "ui/UiTestSupport.h"

#include "ui/ImguiUI.h"
#include "utils/TestFiles.h"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace uitest {

// The previous value is captured before the change so the destructor can restore it. A variable
// that was unset before is unset again afterwards.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* current = std::getenv(name_.c_str())) old_ = current;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

namespace {
// Runs inside the member initialiser, so the folder exists before the ScopedEnv sets
// XDG_RUNTIME_DIR to it.
std::string makeRuntimeDir(const testsupport::TempHome& home) {
    const auto folder = home.root() / "run";
    std::filesystem::create_directories(folder);
    return folder.string();
}
} // namespace

UiSandbox::UiSandbox(const std::filesystem::path& icon) : runtimeDir_("XDG_RUNTIME_DIR", makeRuntimeDir(home_)) {
    const auto resources = root() / "bundle" / "Contents" / "Resources";
    std::filesystem::create_directories(resources);
    // copy_file throws if the source icon is missing or the target already exists.
    if (!icon.empty()) std::filesystem::copy_file(icon, iconPath());
    std::filesystem::create_directories(userFolder() + "config");
    // countLogLine and logLines read the file this log reports as its current path.
    log_ = std::make_unique<PAVO::PluginLog>("Tessaline", 1, 3, 1, "uitest", "UI test", "", false);
}

UiSandbox::~UiSandbox() = default;

std::string UiSandbox::userFolder() const { return (home_.makerFolder() / "Tessaline13").string() + "/"; }

std::vector<std::string> UiSandbox::logLines() const { return testfiles::readLines(log_->currentLogPath()); }

// Compares whole lines exactly, so a line carrying a time stamp never matches a plain message.
int UiSandbox::countLogLine(const std::string& line) const {
    int count = 0;
    for (const std::string& logged : logLines()) count += logged == line ? 1 : 0;
    return count;
}

StartedDialogs::StartedDialogs(const UiSandbox& sandbox) {
    PAVO::imguiUI::start("pavo.tessaline.", sandbox.bundleFolder(), "Tessaline", sandbox.userFolder());
}

StartedDialogs::~StartedDialogs() { PAVO::imguiUI::shutdown(); }

// The script resets PATH because the tests narrow PATH to the fake bin folder, where printf, mv
// and cat would not be found.
FakeProgram::FakeProgram(const std::filesystem::path& folder, const std::string& name) : script_(folder / name) {
    std::filesystem::create_directories(folder);
    // $0 is the script's own path, so the files sit beside it. The arguments
    // appear whole, by a rename, for tests that poll for them.
    testfiles::writeText(script_, "#!/bin/sh\n"
                                  "PATH=/usr/bin:/bin\n"
                                  "printf '%s\\0' \"$@\" > \"$0.part\" && mv \"$0.part\" \"$0.args\"\n"
                                  "if [ -f \"$0.answer\" ]; then cat \"$0.answer\"; exit 0; fi\n"
                                  "exit 1\n");
    // owner_all sets the execute bit. Without it, a PATH lookup would skip the script.
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
}

// The answer file stays until overwritten, so every later run prints the same text.
void FakeProgram::answer(const std::string& output) const {
    testfiles::writeText(script_.string() + ".answer", output);
}

bool FakeProgram::ran() const { return std::filesystem::exists(script_.string() + ".args"); }

// Every argument is ended by a NUL byte, so text after the last NUL is not an argument. For
// example, "a\0b c\0" gives {"a", "b c"}. Arguments holding spaces or newlines stay whole.
std::vector<std::string> FakeProgram::arguments() const {
    const std::string recorded = testfiles::readText(script_.string() + ".args");
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t end = recorded.find('\0'); end != std::string::npos; end = recorded.find('\0', start)) {
        arguments.push_back(recorded.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// At the deadline the condition is tested once more, so a condition that became true during the
// last 10 ms sleep still counts.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace uitest
