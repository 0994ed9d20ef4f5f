#pragma once

#include <string>

namespace PAVO {

/// Icon kinds a caller picks for a dialog; any other value shows the information icon.
constexpr int kDialogIconInfo = 0;
constexpr int kDialogIconWarning = 1;
constexpr int kDialogIconError = 2;

/// The five kinds of drawn dialog.
enum class DialogKind { info, withLink, withHelpMail, yesNo, input };

/// Width of the content area of the dialogs that take no width argument.
constexpr int kDefaultDialogWidth = 380;

/// Everything one dialog shows. Texts are drawn as they are: never read as
/// format strings or as widget identifiers.
struct DialogContent {
    DialogKind kind = DialogKind::info;
    std::string title;
    std::string message;
    int iconKind = kDialogIconInfo;
    std::string buttonLabel; // also the yes label
    std::string noLabel;
    std::string link;
    std::string linkLabel;
    int width = kDefaultDialogWidth;
    std::string inputText; // initial text of the input box
};

/// How a dialog ended. A dialog that was not shown, or was closed without a
/// choice, answers no and an empty text.
struct DialogAnswer {
    bool shown = false;
    bool yes = false;
    std::string text;
};

} // namespace PAVO
