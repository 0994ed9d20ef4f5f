#pragma once

#include <string>

namespace PAVO {

// The desktop's file chooser: zenity, else kdialog, started with an argument
// vector on the calling thread, which waits for the user. Titles and paths are
// passed as arguments and never read by a shell. Each picker starts in the
// folder remembered for `dialogId` (see initialDialogFolder) and remembers the
// folder of a confirmed file; a cancelled picker changes nothing.
//
// The filter list: when `extension` is set, (filterDescription, or extension +
// " files" when that is empty) + " (*." + extension + ")"; always
// "All Files (*.*)". An extension may be given with or without its leading ".".
//
// With no display, or with neither program installed, a picker logs a
// warning and returns an empty text.

/// The path of an existing file the user chose, or "" when cancelled.
std::string openFileDialog(const std::string& title, const std::string& extension, const std::string& dialogId,
                           const std::string& filterDescription);

/// The path the user chose to save to, or "" when cancelled. The chooser asks
/// before an existing file is replaced. A name typed without extension gets
/// `extension`; when that names an existing file the user is asked again,
/// through the dialog window, and "" is the answer unless they agree.
std::string saveFileDialog(const std::string& title, const std::string& defaultFileName, const std::string& extension,
                           const std::string& dialogId, const std::string& filterDescription);

} // namespace PAVO
