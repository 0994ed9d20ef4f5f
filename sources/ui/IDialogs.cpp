/*
 * Gives the process one IDialogs object whose methods pass each call, arguments unchanged, to the
 * imguiUI message and input functions or to the desktop file pickers. systemDialogs builds it on
 * its first call as a function-local static and returns that same instance afterwards, so every
 * caller shares it, while code under test can take an IDialogs& and receive a fake instead.
 */
#include "ui/IDialogs.h"

#include "ui/FilePickers.h"
#include "ui/ImguiUI.h"

namespace PAVO {

namespace {

// Holds no state; each override only forwards, so its results, an empty answer on cancel included,
// are those of the functions it calls.
class SystemDialogs final : public IDialogs {
public:
    void showInfoMessage(const std::string& title, const std::string& message, int iconKind,
                         const std::string& buttonLabel) override {
        imguiUI::showInfoMessage(title, message, iconKind, buttonLabel);
    }
    void showInfoMessageWithURL(const std::string& title, const std::string& message, const std::string& link,
                                const std::string& linkLabel, int iconKind, const std::string& buttonLabel,
                                int width) override {
        imguiUI::showInfoMessageWithURL(title, message, link, linkLabel, iconKind, buttonLabel, width);
    }
    void showInfoMessageWithHelpMail(const std::string& title, const std::string& message, int iconKind,
                                     const std::string& buttonLabel, int width) override {
        imguiUI::showInfoMessageWithHelpMail(title, message, iconKind, buttonLabel, width);
    }
    bool showYesNoMessage(const std::string& title, const std::string& message, int iconKind,
                          const std::string& yesLabel, const std::string& noLabel) override {
        return imguiUI::showYesNoMessage(title, message, iconKind, yesLabel, noLabel);
    }
    std::string showInputBox(const std::string& title, const std::string& message,
                             const std::string& initialText) override {
        return imguiUI::showInputBox(title, message, initialText);
    }
    std::string openFileDialog(const std::string& title, const std::string& extension, const std::string& dialogId,
                               const std::string& filterDescription) override {
        // Qualified with PAVO:: because inside the class the unqualified name finds this member
        // and would recurse.
        return PAVO::openFileDialog(title, extension, dialogId, filterDescription);
    }
    std::string saveFileDialog(const std::string& title, const std::string& defaultFileName,
                               const std::string& extension, const std::string& dialogId,
                               const std::string& filterDescription) override {
        // Same qualification as openFileDialog, for the same reason.
        return PAVO::saveFileDialog(title, defaultFileName, extension, dialogId, filterDescription);
    }
};

} // namespace

IDialogs& systemDialogs() {
    // Built on first use, with thread-safe initialisation of the static.
    static SystemDialogs dialogs;
    return dialogs;
}

} // namespace PAVO
