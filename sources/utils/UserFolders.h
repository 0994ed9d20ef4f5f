#pragma once

#include <string>

namespace PAVO {

/// The separator that ends every folder path this module returns.
constexpr char kPathSeparator = '/';

/// The maker's per-user base folder: `$XDG_DATA_HOME/PAVO/`, else
/// `$HOME/.local/share/PAVO/`, else the same below the user's home folder in
/// the password database. A variable that is empty or not an absolute path
/// counts as unset. Returns "" only when no home folder is known at all: the
/// folder is never relative to the working folder.
std::string makerFolder();

/// The per-user folder of one product version: makerFolder() + product name +
/// major + minor (decimal, no separators) + "/", for example ".../PAVO/Tessaline13/";
/// "" when makerFolder() is.
std::string productUserFolder(const std::string& productName, int major, int minor);

/// Makes `userFolder` (a productUserFolder()) with every missing level and its
/// sub-folders "presets", "log" and "config", and checks that a file can be
/// written in it. The data home it lies in ($XDG_DATA_HOME, else the home
/// folder) is never made: it must exist. Returns "" when the folder is usable,
/// else why it is not; never throws.
std::string prepareUserFolder(const std::string& userFolder);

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

/// Opens the sub-folder `sub` of `userFolder` with openFolder. Without a user
/// folder (empty: it could not be made) nothing is opened and the result is false.
bool openUserSubfolder(const std::string& userFolder, const std::string& sub);

} // namespace PAVO
