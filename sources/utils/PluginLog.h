#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace PAVO {

/// Severity of a log line; any other value is written as info.
enum LogLevel : int { kLogInfo = 0, kLogWarning = 1, kLogError = 2 };

/// Appends one line to the process-wide log and flushes it. The whole line is
/// written under one lock, so lines from concurrent threads never interleave.
/// Does nothing while no log is open. With `withTimestamp` the local time is
/// put between the level tag and the message (see formatLogLine).
void writeLogLine(const std::string& message, int level, bool withTimestamp);

/// Hands every line to `forward` instead of writing a log of this binary's
/// own: a library the plug-in loads writes into the plug-in's log this way.
using LogForwarder = void (*)(const char* message, int level, bool withTimestamp);
void forwardLogLines(LogForwarder forward);

/// As writeLogLine, with `number` in decimal appended directly to the message.
void writeLogLineWithNumber(const std::string& message, int32_t number, int level, bool withTimestamp);

/// The text of one log line without its line feed: the level tag ("[info] ",
/// "[warning] " or "[error] "), then, when `localTime` is given,
/// "YYYY-MM-DD hh:mm:ss.mmm: " with `milliseconds` in three digits, then the message.
std::string formatLogLine(const std::string& message, int level, const std::tm* localTime, int milliseconds);

/// The time stamp of an archived log name, "YYMMDD-hhmmss" (year minus 2000).
std::string archiveTimestamp(const std::tm& localTime);

/// Deletes the archives of `baseName` in `logFolder` beyond the `keep` newest.
/// Archives are the names base + "_" + "dddddd-dddddd" + anything + ".log"; they
/// are ordered by that time stamp text, not by file date. Each failed delete
/// logs an error. When no name matches base + "_*.log" or the folder cannot be
/// read, logs a warning with the system error number and deletes nothing.
void removeOldArchives(const std::string& logFolder, const std::string& baseName, int keep);

/// The start of the process-wide log for one host. Construction makes the log
/// folder (productUserFolder + "log/") with every missing level, archives the
/// previous log of the same base name under a time-stamped name, opens a fresh
/// log (closing one this process opened earlier), keeps the ten newest archives
/// and writes the header block. If the log file cannot be opened, logging stays
/// off. Throws std::filesystem::filesystem_error when the folder cannot be made.
/// The log stays open after the object is destroyed, until the process ends.
class PluginLog {
public:
    PluginLog(const std::string& productName, int32_t major, int32_t minor, int32_t patch, const std::string& hostName,
              const std::string& hostLabel, const std::string& processRole, bool background);

    /// "PAVO_" + product + major + minor + "_" + host name, + "_" + role when a role was given.
    const std::string& baseName() const { return baseName_; }
    /// The log folder + baseName() + ".log".
    const std::string& currentLogPath() const { return currentLogPath_; }

private:
    std::string baseName_;
    std::string currentLogPath_;
};

} // namespace PAVO
