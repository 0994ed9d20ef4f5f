#pragma once
// The plug-in's own log file, as the tool finds it: the plug-in writes the
// reasons of its refusals there, beside the short messages its dialogs show.

#include <filesystem>
#include <optional>
#include <string>

namespace render {

/// The plug-in's current log of this user: the most recently written
/// "PAVO_Tessaline<major><minor>_*.log" in the product's user folder
/// ($XDG_DATA_HOME, else $HOME/.local/share, then PAVO/Tessaline<major><minor>/log/);
/// none when there is none.
std::optional<std::filesystem::path> pluginLogFile();

/// For a message: what the plug-in's log says after `lead` on the last line
/// holding it, and where the log is ("; the plug-in's log (PATH) says: WHY");
/// without such a line, where the log is ("; the plug-in's log: PATH"); nothing
/// without a log.
std::string pluginLogReason(const std::string& lead);

} // namespace render
