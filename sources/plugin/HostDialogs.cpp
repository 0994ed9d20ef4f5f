#include "plugin/HostDialogs.h"

#include "ui/DialogConfig.h"
#include "ui/DialogContent.h"
#include "utils/PluginLog.h"

namespace PAVO {

namespace {
const char* messageKind(int iconKind) {
    switch (iconKind) {
    case kDialogIconWarning:
        return kOfxMessageWarning;
    case kDialogIconError:
        return kOfxMessageError;
    default:
        return kOfxMessageMessage;
    }
}

void logRefusal(const char* what, const std::string& title, OfxStatus status) {
    writeLogLine(std::string("The host did not ") + what + " \"" + title + "\" (status " + std::to_string(status) + ")",
                 kLogWarning, false);
}
} // namespace

OfxStatus HostDialogs::show(const char* kind, const std::string& title, const std::string& text) {
    const OfxStatus status = suite_.showMessage(kind, title.c_str(), text.c_str());
    if (status != kOfxStatOK && status != kOfxStatReplyYes && status != kOfxStatReplyNo)
        logRefusal("show the message", title, status);
    return status;
}

std::string HostDialogs::chooseFile(bool forSaving, const std::string& title, const std::string& proposedName,
                                    const std::string& extension) {
    const char* chosen = nullptr;
    const OfxStatus status =
        suite_.chooseFile(forSaving ? 1 : 0, title.c_str(), proposedName.c_str(), extension.c_str(), &chosen);
    if (status != kOfxStatOK) {
        logRefusal("answer the file picker", title, status);
        return "";
    }
    return chosen ? chosen : "";
}

void HostDialogs::showInfoMessage(const std::string& title, const std::string& message, int iconKind,
                                  const std::string&) {
    show(messageKind(iconKind), title, message);
}

void HostDialogs::showInfoMessageWithURL(const std::string& title, const std::string& message, const std::string& link,
                                         const std::string& linkLabel, int iconKind, const std::string&, int) {
    show(messageKind(iconKind), title, message + "\n" + (linkLabel.empty() ? link : linkLabel + ": " + link));
}

void HostDialogs::showInfoMessageWithHelpMail(const std::string& title, const std::string& message, int iconKind,
                                              const std::string&, int) {
    show(messageKind(iconKind), title, message + "\n" + kSupportMailAddress);
}

bool HostDialogs::showYesNoMessage(const std::string& title, const std::string& message, int, const std::string&,
                                   const std::string&) {
    return show(kOfxMessageQuestion, title, message) == kOfxStatReplyYes;
}

std::string HostDialogs::showInputBox(const std::string&, const std::string&, const std::string&) { return ""; }

std::string HostDialogs::openFileDialog(const std::string& title, const std::string& extension, const std::string&,
                                        const std::string&) {
    return chooseFile(false, title, "", extension);
}

std::string HostDialogs::saveFileDialog(const std::string& title, const std::string& defaultFileName,
                                        const std::string& extension, const std::string&, const std::string&) {
    return chooseFile(true, title, defaultFileName, extension);
}

} // namespace PAVO
