#pragma once

#include <string>

namespace PAVO {

/// Id shared by the preset export picker and the external preset load picker.
constexpr const char* kDialogIdPresetImportExport = "DialogID_PresetImportExport";

/// Sets the remembered-folders file to `userFolder` + "config/dialog_paths.conf"
/// and replaces the remembered folders with its content. Each line is
/// id + "=" + folder, split at the first "="; lines without "=" are skipped and a
/// later line replaces an earlier one with the same id. A missing or unreadable
/// file leaves no folder remembered. An empty `userFolder` (none could be made)
/// names no file: folders are then remembered only while the process lives.
void loadDialogPaths(const std::string& userFolder);

/// The folder to start the picker `dialogId` in: the remembered folder, else
/// `$HOME`, else "" (the picker's own default).
std::string initialDialogFolder(const std::string& dialogId);

/// Remembers the folder of `chosenPath` (up to and including its last '/' or
/// '\\') for `dialogId` and rewrites the file with every entry, in byte order of
/// the ids, one "id=folder\n" line each. A path without a separator changes
/// nothing. Write failures are silent: the memory then lasts for this process only.
void rememberDialogFolder(const std::string& dialogId, const std::string& chosenPath);

} // namespace PAVO
