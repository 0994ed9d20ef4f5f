#pragma once

#include "ui/DialogContent.h"

#include <string>

namespace PAVO {

namespace imguiUI {

/// Starts the dialog system of the process (the factory does, at its first
/// description in a context): remembers the product name and the icon path
/// (bundle folder + "Contents/Resources/" + identifier prefix +
/// "dialogicn.png"), starts the dialog thread "PAVO_UIRenderTh" and loads the
/// dialog path memory of `userFolder`. Does nothing while already started.
void start(const std::string& identifierPrefix, const std::string& bundleFolder, const std::string& productName,
           const std::string& userFolder);

/// Stops the dialog thread; a dialog still open ends as if closed. Waits at
/// most three seconds for it. Requests after this are not shown.
void shutdown();

// The dialogs. Each blocks the calling thread until the user closes it. Only
// one dialog is open at a time across every process of the user: a request
// made while another is open, before start() or after shutdown() returns at
// once, as after closing. So does one that cannot be shown (no display, no
// GLFW or OpenGL); the reason and the dialog's text go to the log.

/// Icon, title, message and one button; Enter or Escape also close it.
void showInfoMessage(const std::string& title, const std::string& message, int iconKind,
                     const std::string& buttonLabel);

/// As showInfoMessage, plus a line showing `linkLabel` (or `link` when the
/// label is empty) that opens `link` on the desktop. `width` is the content width.
void showInfoMessageWithURL(const std::string& title, const std::string& message, const std::string& link,
                            const std::string& linkLabel, int iconKind, const std::string& buttonLabel, int width);

/// As showInfoMessage, plus a line showing the support address that starts a
/// mail to it with the message as its body.
void showInfoMessageWithHelpMail(const std::string& title, const std::string& message, int iconKind,
                                 const std::string& buttonLabel, int width);

/// Two buttons; Enter answers yes, Escape no. True only for yes.
bool showYesNoMessage(const std::string& title, const std::string& message, int iconKind, const std::string& yesLabel,
                      const std::string& noLabel);

/// A one-line text field holding at most 511 bytes of `initialText`, with
/// "OK" and "Cancel". Returns the field's text on OK (or Enter in the field),
/// else an empty text.
std::string showInputBox(const std::string& title, const std::string& message, const std::string& initialText);

} // namespace imguiUI

/// Runs one dialog of any kind and tells whether it was shown and how it ended.
DialogAnswer runDialog(const DialogContent& content);

/// A dialog title: the product name + " - " + `action`.
std::string dialogTitle(const std::string& action);

/// Shows an error message through the dialog window: error icon, the given
/// title and text and an "OK" button. Installed as the error box presenter.
void showErrorDialog(const std::string& title, const std::string& text);

} // namespace PAVO
