/*
 * Keeps one process-wide dialog system (product name, a DialogScreen and a DialogRunner) behind a
 * mutex; imguiUI::start creates it and shutdown takes it away. Every dialog kind builds a
 * DialogContent and goes through runDialog. runDialog takes a reference to the current system,
 * acquires a DialogLock, and passes the screen's run to the runner. A request with no system,
 * without the lock, or that the screen reports as not shown ends in a log line carrying the
 * dialog's text. Because callers hold a shared_ptr, the system stays alive for a dialog in
 * progress even if shutdown clears it meanwhile.
 */
#include "ui/ImguiUI.h"

#include "ui/DialogConfig.h"
#include "ui/DialogLayout.h"
#include "ui/DialogLock.h"
#include "ui/DialogRunner.h"
#include "ui/DialogScreen.h"
#include "utils/DialogPaths.h"
#include "utils/PluginLog.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace PAVO {

namespace {

// Linux keeps thread names to 15 bytes.
constexpr const char* kThreadName = "PAVO_UIRenderTh";
// The longest shutdown() waits for the runner to stop, including ending a dialog that is still
// open.
constexpr auto kShutdownGrace = std::chrono::seconds(3);

// The screen is shared so that the runner's release callback can hold its own reference to it.
struct DialogSystem {
    std::string productName;
    std::shared_ptr<DialogScreen> screen;
    std::unique_ptr<DialogRunner> runner;
};

std::mutex systemMutex;
// Empty before start() and after shutdown(). It is read only through currentSystem, so each caller
// gets a reference that outlives a concurrent shutdown.
std::shared_ptr<DialogSystem> activeSystem;

std::shared_ptr<DialogSystem> currentSystem() {
    std::lock_guard lock(systemMutex);
    return activeSystem;
}

// Only the warning and error icons change the level; every other icon kind, info included, is
// logged as info.
int logLevelOf(int iconKind) {
    switch (iconKind) {
    case kDialogIconWarning:
        return kLogWarning;
    case kDialogIconError:
        return kLogError;
    default:
        return kLogInfo;
    }
}

// What a dialog had to say stays in the log when nobody saw it (render nodes,
// a second request while one is open), as title + ": " + message at the
// level its icon stands for.
void logNotShown(const DialogContent& content) {
    writeLogLine(content.title + ": " + content.message, logLevelOf(content.iconKind), false);
}

DialogContent messageContent(DialogKind kind, const std::string& title, const std::string& message, int iconKind,
                             const std::string& buttonLabel, int width) {
    DialogContent content;
    content.kind = kind;
    content.title = title;
    content.message = message;
    content.iconKind = iconKind;
    content.buttonLabel = buttonLabel;
    content.width = width;
    return content;
}

} // namespace

DialogAnswer runDialog(const DialogContent& content) {
    const std::shared_ptr<DialogSystem> system = currentSystem();
    DialogAnswer answer;
    if (system) {
        // Only the held state shows the dialog. The unavailable state also logs a warning, and any
        // other state falls through silently to the not-shown log below.
        const DialogLock lock;
        if (lock.state() == DialogLock::State::unavailable)
            writeLogLine("Another plugin dialog is already open.", kLogWarning, false);
        if (lock.state() == DialogLock::State::held) {
            const DialogRunner& runner = *system->runner;
            // The stop predicate lets the screen's loop end once the runner is stopping, so
            // shutdown closes an open dialog. The answer is filled inside the callback through the
            // reference capture and read after run returns.
            system->runner->run([&] { answer = system->screen->run(content, [&] { return runner.stopping(); }); });
        }
    }
    // A request that never reached the screen keeps the default-constructed answer, and its shown
    // flag decides whether the text is logged.
    if (!answer.shown) logNotShown(content);
    return answer;
}

std::string dialogTitle(const std::string& action) {
    const std::shared_ptr<DialogSystem> system = currentSystem();
    // Before start or after shutdown, the action comes back alone, e.g. "Export" rather than
    // product + " - Export".
    return system ? system->productName + " - " + action : action;
}

void showErrorDialog(const std::string& title, const std::string& text) {
    imguiUI::showInfoMessage(title, text, kDialogIconError, "OK");
}

namespace imguiUI {

void start(const std::string& identifierPrefix, const std::string& bundleFolder, const std::string& productName,
           const std::string& userFolder) {
    {
        std::lock_guard lock(systemMutex);
        // This return leaves start() entirely, so a second start also skips loadDialogPaths and
        // keeps the first product name and paths.
        if (activeSystem) return;
        auto system = std::make_shared<DialogSystem>();
        system->productName = productName;
        system->screen = std::make_shared<DialogScreen>(
            "PAVO_ImGuiDialog_" + productName, dialogIconPath(bundleFolder, identifierPrefix), kSupportMailAddress);
        // The callback captures its own copy of the screen pointer, which keeps the screen alive
        // for as long as the runner holds the callback.
        system->runner = std::make_unique<DialogRunner>(kThreadName, [screen = system->screen] { screen->release(); });
        activeSystem = std::move(system);
    }
    // The file is read after systemMutex is released, so dialog requests are not blocked on file
    // input.
    loadDialogPaths(userFolder);
}

void shutdown() {
    std::shared_ptr<DialogSystem> system;
    {
        std::lock_guard lock(systemMutex);
        // Moving the system out empties activeSystem under the lock, so new requests immediately
        // see no system. The runner's shutdown then runs outside the lock, so currentSystem
        // callers are not held for up to the grace period.
        system = std::move(activeSystem);
    }
    if (system) system->runner->shutdown(kShutdownGrace);
}

void showInfoMessage(const std::string& title, const std::string& message, int iconKind,
                     const std::string& buttonLabel) {
    runDialog(messageContent(DialogKind::info, title, message, iconKind, buttonLabel, kDefaultDialogWidth));
}

void showInfoMessageWithURL(const std::string& title, const std::string& message, const std::string& link,
                            const std::string& linkLabel, int iconKind, const std::string& buttonLabel, int width) {
    DialogContent content = messageContent(DialogKind::withLink, title, message, iconKind, buttonLabel, width);
    content.link = link;
    content.linkLabel = linkLabel;
    runDialog(content);
}

void showInfoMessageWithHelpMail(const std::string& title, const std::string& message, int iconKind,
                                 const std::string& buttonLabel, int width) {
    runDialog(messageContent(DialogKind::withHelpMail, title, message, iconKind, buttonLabel, width));
}

bool showYesNoMessage(const std::string& title, const std::string& message, int iconKind, const std::string& yesLabel,
                      const std::string& noLabel) {
    DialogContent content = messageContent(DialogKind::yesNo, title, message, iconKind, yesLabel, kDefaultDialogWidth);
    content.noLabel = noLabel;
    return runDialog(content).yes;
}

std::string showInputBox(const std::string& title, const std::string& message, const std::string& initialText) {
    DialogContent content =
        messageContent(DialogKind::input, title, message, kDialogIconInfo, "OK", kDefaultDialogWidth);
    content.inputText = initialText;
    return runDialog(content).text;
}

} // namespace imguiUI

} // namespace PAVO
