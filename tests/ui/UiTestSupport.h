#pragma once

#include "support/TempHome.h"

#include "utils/PluginLog.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace uitest {

/// Sets (or with nullopt unsets) one environment variable while the object lives.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

/// A private HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR (so the dialog lock is
/// this test's own), an open log, and a bundle folder whose resources hold
/// `icon` (an empty path: no icon file).
class UiSandbox {
public:
    explicit UiSandbox(const std::filesystem::path& icon = {});
    ~UiSandbox();

    const std::filesystem::path& root() const { return home_.root(); }
    /// The bundle folder, ending with "/".
    std::string bundleFolder() const { return (root() / "bundle").string() + "/"; }
    /// The per-user folder of the product, ending with "/".
    std::string userFolder() const;
    std::string iconPath() const { return bundleFolder() + "Contents/Resources/pavo.tessaline.dialogicn.png"; }
    /// Every line written to the log so far.
    std::vector<std::string> logLines() const;
    /// How many log lines equal `line`.
    int countLogLine(const std::string& line) const;

private:
    testsupport::TempHome home_;
    ScopedEnv runtimeDir_;
    std::unique_ptr<PAVO::PluginLog> log_;
};

/// The dialog system of the process, started for one test with the sandbox's
/// bundle and user folder and shut down afterwards.
class StartedDialogs {
public:
    explicit StartedDialogs(const UiSandbox& sandbox);
    ~StartedDialogs();
};

/// A stand-in for a desktop program in a folder of its own: it writes its
/// arguments, each ended by a NUL byte, to `<folder>/<name>.args`; then, when
/// an answer was set, prints it and exits 0, else exits 1.
class FakeProgram {
public:
    FakeProgram(const std::filesystem::path& folder, const std::string& name);
    void answer(const std::string& output) const;
    bool ran() const;
    /// The recorded arguments, without the program name.
    std::vector<std::string> arguments() const;

private:
    std::filesystem::path script_;
};

/// Polls `condition` every 10 ms until it holds or `timeout` passes; returns its last value.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));

} // namespace uitest
