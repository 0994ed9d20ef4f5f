#pragma once

#include <string>

namespace PAVO {

/// The separator that ends every folder path this module returns.
constexpr char kPathSeparator = '/';

/// The maker's per-user base folder: `$XDG_DATA_HOME/PAVO/`, else
/// `$HOME/.local/share/PAVO/`; an empty or unset variable counts as unset.
/// Returns "" when neither variable is set, which makes every folder derived
/// from it relative to the working folder.
std::string makerFolder();

/// The per-user folder of one product version: makerFolder() + product name +
/// major + minor (decimal, no separators) + "/", for example ".../PAVO/Tessaline13/".
std::string productUserFolder(const std::string& productName, int major, int minor);

/// Makes the last level of `path`; its parent must exist.
/// Returns true when the folder was made and false when it already existed.
/// Throws std::filesystem::filesystem_error on any other failure.
bool createFolder(const std::string& path);

/// Opens `path` in the desktop's file browser by starting `xdg-open` with the
/// path as its single argument (no shell is involved, so the path is never
/// interpreted). Returns true when the process was started; the child is
/// reaped in the background. When it cannot be started, logs
/// "Failed to open " + path at error level and returns false.
bool openFolder(const std::string& path);

} // namespace PAVO
