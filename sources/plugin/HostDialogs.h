#pragma once

#include "ui/IDialogs.h"

#include <ofx/ofxTessalineDialogs.h>

namespace PAVO {

/// The dialogs and file pickers answered by a host that offers
/// "TessalineHostDialogsSuite" (a batch renderer, a test host): every message
/// and picker goes to the host instead of a window. Links and the support
/// address are appended to the message text; an input box, which the suite
/// cannot ask, answers as if cancelled. A call the host fails is logged and
/// answers as if the user had cancelled or said no.
class HostDialogs final : public IDialogs {
public:
    explicit HostDialogs(const TessalineHostDialogsSuiteV1& suite) : suite_(suite) {}

    void showInfoMessage(const std::string& title, const std::string& message, int iconKind,
                         const std::string& buttonLabel) override;
    void showInfoMessageWithURL(const std::string& title, const std::string& message, const std::string& link,
                                const std::string& linkLabel, int iconKind, const std::string& buttonLabel,
                                int width) override;
    void showInfoMessageWithHelpMail(const std::string& title, const std::string& message, int iconKind,
                                     const std::string& buttonLabel, int width) override;
    bool showYesNoMessage(const std::string& title, const std::string& message, int iconKind,
                          const std::string& yesLabel, const std::string& noLabel) override;
    std::string showInputBox(const std::string& title, const std::string& message,
                             const std::string& initialText) override;
    std::string openFileDialog(const std::string& title, const std::string& extension, const std::string& dialogId,
                               const std::string& filterDescription) override;
    std::string saveFileDialog(const std::string& title, const std::string& defaultFileName,
                               const std::string& extension, const std::string& dialogId,
                               const std::string& filterDescription) override;

private:
    OfxStatus show(const char* kind, const std::string& title, const std::string& text);
    std::string chooseFile(bool forSaving, const std::string& title, const std::string& proposedName,
                           const std::string& extension);

    const TessalineHostDialogsSuiteV1& suite_;
};

} // namespace PAVO
