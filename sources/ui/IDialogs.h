#pragma once

#include <string>

namespace PAVO {

/// The dialogs and file pickers as one interface, so that code which asks the
/// user can be tested with a fake that answers. The arguments and results are
/// those of the imguiUI functions and of openFileDialog and saveFileDialog.
class IDialogs {
public:
    virtual ~IDialogs() = default;

    virtual void showInfoMessage(const std::string& title, const std::string& message, int iconKind,
                                 const std::string& buttonLabel) = 0;
    virtual void showInfoMessageWithURL(const std::string& title, const std::string& message, const std::string& link,
                                        const std::string& linkLabel, int iconKind, const std::string& buttonLabel,
                                        int width) = 0;
    virtual void showInfoMessageWithHelpMail(const std::string& title, const std::string& message, int iconKind,
                                             const std::string& buttonLabel, int width) = 0;
    virtual bool showYesNoMessage(const std::string& title, const std::string& message, int iconKind,
                                  const std::string& yesLabel, const std::string& noLabel) = 0;
    virtual std::string showInputBox(const std::string& title, const std::string& message,
                                     const std::string& initialText) = 0;
    virtual std::string openFileDialog(const std::string& title, const std::string& extension,
                                       const std::string& dialogId, const std::string& filterDescription) = 0;
    virtual std::string saveFileDialog(const std::string& title, const std::string& defaultFileName,
                                       const std::string& extension, const std::string& dialogId,
                                       const std::string& filterDescription) = 0;
};

/// The real dialogs of the process: the dialog window and the desktop's file chooser.
IDialogs& systemDialogs();

} // namespace PAVO
