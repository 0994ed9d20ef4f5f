/*
 * Writes the process-wide plug-in log. One ofstream lives in a static sink behind a mutex; the
 * PluginLog constructor opens it, and writeLogLine writes to it from any thread, unless a
 * forwarder is installed to take every line instead. Construction derives a base name, renames the
 * previous log to a time-stamped archive, reopens the file, prunes archives beyond ten and writes
 * a header with version, kernel release, CPU brand, memory and host. Archive names carry a
 * fixed-width "YYMMDD-hhmmss" stamp, so sorting the stamp text sorts by time.
 */
#include "utils/PluginLog.h"

#include "utils/UserFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <locale>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace PAVO {

namespace {

// How many archives survive pruning, in addition to the current log.
constexpr int kArchivesKept = 10;
// Six digits, a dash at index 6, then six digits: 13 characters.
constexpr std::size_t kStampLength = 13; // "dddddd-dddddd"

// The stream outlives every PluginLog and is closed at static destruction.
// Host action threads, render threads and the dialog thread all write to it;
// the mutex keeps each line whole.
struct LogSink {
    std::mutex mutex;
    std::ofstream stream;
};

LogSink& sink() {
    static LogSink instance;
    return instance;
}

struct LocalTime {
    std::tm calendar{};
    int milliseconds = 0;
};

// Seconds and milliseconds come from the same clock reading; for example, 1234567 ms since the
// epoch gives milliseconds 567. localtime_r is the reentrant form, so concurrent callers do not
// share a buffer.
LocalTime localNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    LocalTime result;
    localtime_r(&seconds, &result.calendar);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    result.milliseconds = static_cast<int>(sinceEpoch.count() % 1000);
    return result;
}

const char* levelTag(int level) {
    switch (level) {
    case kLogWarning:
        return "[warning] ";
    case kLogError:
        return "[error] ";
    default:
        return "[info] ";
    }
}

void writeToOpenStream(const std::string& text) {
    LogSink& log = sink();
    std::lock_guard lock(log.mutex);
    // Text is dropped while the stream is closed, either before construction or after a failed
    // open.
    if (log.stream.is_open()) log.stream << text << std::flush;
}

// Archives the log at `currentPath` and opens a fresh one there. A second start
// in this process finds the stream still open on that file; it is closed first
// so the file is archived like the log of any earlier run.
void restartStream(const std::string& currentPath, const std::string& archivePath) {
    LogSink& log = sink();
    std::lock_guard lock(log.mutex);
    if (log.stream.is_open()) log.stream.close();
    // Usually fails only because there is no earlier log; either way the start goes on.
    std::error_code ignored;
    std::filesystem::rename(currentPath, archivePath, ignored);
    // If this open fails, the stream stays closed and every later write is dropped.
    log.stream.open(currentPath, std::ios::out | std::ios::trunc);
}

// Makes every missing level of `folder`, so that an account without
// ~/.local/share yet still gets its log folder.
void makeMissingLevels(const std::string& folder) {
    // The search starts at index 1 so that the leading '/' is not a level of its own; each prefix
    // keeps its separator. For example, "/a/b/" visits "/a/" then "/b/"-ending "/a/b/". A level is
    // made only where a separator follows it.
    for (auto end = folder.find(kPathSeparator, 1); end != std::string::npos;
         end = folder.find(kPathSeparator, end + 1)) {
        const std::string level = folder.substr(0, end + 1);
        // createFolder throws on any failure other than an existing folder, and the exception
        // leaves the PluginLog constructor.
        if (!std::filesystem::is_directory(level)) createFolder(level);
    }
}

bool matchesArchivePattern(const std::string& name, const std::string& baseName) {
    const std::string prefix = baseName + "_";
    // The extra 4 is for ".log". With base "B", "B_.log" (6 characters) already matches; such
    // names count as matches but yield no stamp below.
    return name.size() >= prefix.size() + 4 && name.starts_with(prefix) && name.ends_with(".log");
}

// The time stamp right after base + "_", or nothing when the name is not an archive.
std::optional<std::string> archiveStampOf(const std::string& name, const std::string& baseName) {
    // The 18 characters are "_", the 13-character stamp and ".log"; base "B" needs at least 19, as
    // in "B_250101-120000.log".
    if (name.size() < baseName.size() + 18) return std::nullopt;
    const std::string stamp = name.substr(baseName.size() + 1, kStampLength);
    for (std::size_t i = 0; i < kStampLength; ++i) {
        const bool wanted = i == 6 ? stamp[i] == '-' : stamp[i] >= '0' && stamp[i] <= '9';
        if (!wanted) return std::nullopt;
    }
    return stamp;
}

std::string osLine() {
    utsname system{};
    if (uname(&system) != 0) return {};
    return std::string("\t\tLinux ") + system.release;
}

std::string cpuBrand() {
    std::string brand;
#if defined(__x86_64__) || defined(__i386__)
    // CPUID leaves 0x80000002 to 0x80000004 each return 16 bytes of the processor brand string. An
    // unsupported leaf returns 0 and is skipped; other architectures leave the brand empty.
    for (unsigned leaf = 0x80000002; leaf <= 0x80000004; ++leaf) {
        unsigned registers[4] = {};
        if (__get_cpuid(leaf, &registers[0], &registers[1], &registers[2], &registers[3]) == 0) continue;
        brand.append(reinterpret_cast<const char*>(registers), sizeof registers);
    }
#endif
    // Cuts at the first NUL padding byte. When there is none, find gives npos and the whole text
    // is kept.
    return brand.substr(0, brand.find('\0'));
}

std::string memoryText() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return {};
    // The product is formed in 64 bits so that total RAM times the unit size cannot wrap; for
    // example, 17179869184 bytes prints as "16384 MB".
    const std::uint64_t bytes = static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
    return std::to_string(bytes / 1048576) + " MB";
}

std::string headerBlock(const std::string& productName, const std::string& version, const std::tm& now,
                        const std::string& hostLine) {
    const std::string rule(66, '=');
    std::ostringstream header;
    // The classic locale keeps day and month names English whatever the host set.
    header.imbue(std::locale::classic());
    header << rule << '\n'
           << "\t\t" << productName << " - Logging started\n"
           << rule << '\n'
           << "> Plugin Version\t\t: " << version << '\n'
           << "> Timestamp\t\t\t: " << std::put_time(&now, "%a %b %e %H:%M:%S %Y") << '\n'
           << "> Host System Info: \n"
           << "\t- OS: \n"
           << osLine() << '\n'
           << "\t- CPU: \n"
           << "\t\t" << cpuBrand() << '\n'
           << "\t- Memory: \n"
           << "\t\t" << memoryText() << '\n'
           << "\t- Host: \n"
           << "\t\t" << hostLine << '\n'
           << '\n'
           << rule << '\n'
           << "[info] Logging start\n";
    return header.str();
}

} // namespace

namespace {
// Atomic so that one thread can install a forwarder while any writer reads it without taking the
// sink lock.
std::atomic<LogForwarder> forwarder{nullptr};
} // namespace

void forwardLogLines(LogForwarder forward) { forwarder.store(forward); }

void writeLogLine(const std::string& message, int level, bool withTimestamp) {
    // Forwarded lines bypass the sink and its lock, so keeping lines whole and in order is then up
    // to the forwarder.
    if (const LogForwarder forward = forwarder.load()) {
        forward(message.c_str(), level, withTimestamp);
        return;
    }
    LogSink& log = sink();
    std::lock_guard lock(log.mutex);
    if (!log.stream.is_open()) return;
    // The time is read under the lock so that the file stays in time order.
    std::string line;
    if (withTimestamp) {
        const LocalTime now = localNow();
        line = formatLogLine(message, level, &now.calendar, now.milliseconds);
    } else {
        line = formatLogLine(message, level, nullptr, 0);
    }
    log.stream << line << '\n' << std::flush;
}

void writeLogLineWithNumber(const std::string& message, int32_t number, int level, bool withTimestamp) {
    writeLogLine(message + std::to_string(number), level, withTimestamp);
}

std::string formatLogLine(const std::string& message, int level, const std::tm* localTime, int milliseconds) {
    std::string line = levelTag(level);
    if (localTime != nullptr) {
        char stamp[64];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", localTime);
        char fraction[16];
        // Milliseconds are zero-padded to three digits; for example, 7 becomes ".007: ".
        std::snprintf(fraction, sizeof fraction, ".%03d: ", milliseconds);
        line += stamp;
        line += fraction;
    }
    return line + message;
}

std::string archiveTimestamp(const std::tm& localTime) {
    char stamp[80];
    // The year is offset from 2000 and every field takes two digits; for example, tm_year 125
    // gives "25" and tm_mon 2 gives "03".
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d-%02d%02d%02d", localTime.tm_year + 1900 - 2000,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    return stamp;
}

void removeOldArchives(const std::string& logFolder, const std::string& baseName, int keep) {
    std::vector<std::pair<std::string, std::filesystem::path>> archives; // time stamp, file
    bool anyMatch = false;
    std::error_code error;
    // The error-taking increment ends the loop on a read failure, and an error from opening the
    // folder stops it before the first entry.
    for (std::filesystem::directory_iterator entry(logFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!matchesArchivePattern(name, baseName)) continue;
        anyMatch = true;
        // Names that match the pattern but have no valid stamp still count as a match; they are
        // never deleted.
        if (auto stamp = archiveStampOf(name, baseName)) archives.emplace_back(std::move(*stamp), entry->path());
    }
    if (error || !anyMatch) {
        // Nothing matching is reported like a failed search, as "no such file".
        const int number = error ? error.value() : ENOENT;
        writeLogLine("Looking for old log files routine failed with error: " + std::to_string(number), kLogWarning,
                     false);
        return;
    }
    // Fixed-width stamps sort like times; newest first.
    std::sort(archives.begin(), archives.end(), std::greater<>());
    // A negative keep counts as 0, which deletes every archive. For example, with 12 archives and
    // keep 10, indices 10 and 11 (the two oldest) are removed.
    for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < archives.size(); ++i) {
        std::error_code removeError;
        // remove also returns false for a file that is already gone, which logs the same error.
        if (!std::filesystem::remove(archives[i].second, removeError))
            writeLogLine("Failed to delete old log files", kLogError, false);
    }
}

PluginLog::PluginLog(const std::string& productName, int32_t major, int32_t minor, int32_t patch,
                     const std::string& hostName, const std::string& hostLabel, const std::string& processRole,
                     bool background) {
    const std::string roleSuffix = processRole.empty() ? std::string() : "_" + processRole;
    const std::string logFolder = productUserFolder(productName, major, minor) + "log" + kPathSeparator;
    makeMissingLevels(logFolder);

    // For example, product "Tessaline", version 1.3, host name "H" and role "render" give
    // "PAVO_Tessaline13_H_render".
    baseName_ = "PAVO_" + productName + std::to_string(major) + std::to_string(minor) + "_" + hostName + roleSuffix;
    currentLogPath_ = logFolder + baseName_ + ".log";
    const LocalTime now = localNow();
    // The archive stamp and the header timestamp come from the same clock reading.
    restartStream(currentLogPath_, logFolder + baseName_ + "_" + archiveTimestamp(now.calendar) + ".log");
    // Pruning runs after the fresh log is open, so its warnings and errors land in the new file
    // ahead of the header block.
    removeOldArchives(logFolder, baseName_, kArchivesKept);

    const std::string version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    const std::string hostLine = hostLabel + roleSuffix + (background ? " [background]" : "");
    // The header goes straight to the sink without a level tag, bypassing any forwarder.
    writeToOpenStream(headerBlock(productName, version, now.calendar, hostLine));
}

} // namespace PAVO
