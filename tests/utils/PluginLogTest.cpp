/*
 * Tests the plugin log: where its file goes, the header written at start, the archiving of an
 * earlier log under a time stamp, and the pruning of archives down to a kept count. It also covers
 * the line format with and without a stamp, numbered lines, and that concurrent writers never
 * split a line. Header values are compared with the kernel's /proc reports, not with fixed text.
 * Each test makes its own TempHome, so log folders never carry over. The free writeLogLine
 * functions write into the file of the log started last.
 */
#include "utils/PluginLog.h"

#include "TestFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testfiles::readLines;
using testfiles::readText;
using testfiles::writeText;
using testsupport::TempHome;

namespace {

// The base name every log and archive in these tests begins with, for the arguments startLog
// passes.
const std::string kBase = "PAVO_Tessaline13_HOSTNAME";
const std::string kRule(66, '=');

fs::path logFolder(const TempHome& home) { return home.makerFolder() / "Tessaline13" / "log"; }

// A non-empty role is appended to the base name with "_". Background adds " [background]" to the
// host line.
PAVO::PluginLog startLog(const std::string& role = "", bool background = false) {
    return PAVO::PluginLog("Tessaline", 1, 3, 1, "HOSTNAME", "Host Label", role, background);
}

// Values the header must show, read from the kernel's own reports.
std::string firstLineOf(const fs::path& path) {
    // Returns "" when the file is missing or empty.
    const auto lines = readLines(path);
    return lines.empty() ? std::string() : lines.front();
}

std::string totalMemoryMegabytes() {
    for (const auto& line : readLines("/proc/meminfo"))
        if (line.starts_with("MemTotal:")) return std::to_string(std::stoull(line.substr(9)) / 1024) + " MB";
    return {};
}

std::string cpuModelName() {
    for (const auto& line : readLines("/proc/cpuinfo"))
        if (line.starts_with("model name")) return line.substr(line.find(": ") + 2);
    return {};
}

std::string trimSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    // Trims spaces only, not tabs.
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "YYMMDD-hhmmss" of the present local time, from strftime. The clock is the
// log's own: std::time reads a coarser clock that can still show the second
// before the one the log has already stamped.
std::string stampNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // This format always produces 13 characters, matching the stamp length the archive test cuts
    // out.
    std::strftime(text, sizeof text, "%y%m%d-%H%M%S", &local);
    return text;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Sorting makes directory listings comparable, since directory_iterator has no set order.
    std::sort(names.begin(), names.end());
    return names;
}

// Archive suffixes "_2501dd-120000.log" for days first..last.
std::vector<std::string> januaryArchives(int first, int last) {
    std::vector<std::string> suffixes;
    for (int day = first; day <= last; ++day)
        suffixes.push_back("_2501" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "-120000.log");
    return suffixes;
}

} // namespace

// With no log folder yet, the search for old logs fails, and its warning lands above the header.
TEST(PluginLog, FirstStartWarnsThenWritesTheHeader) {
    const TempHome home;
    const auto log = startLog("ws", true);

    const fs::path expectedPath = logFolder(home) / "PAVO_Tessaline13_HOSTNAME_ws.log";
    EXPECT_EQ(log.baseName(), "PAVO_Tessaline13_HOSTNAME_ws");
    EXPECT_EQ(log.currentLogPath(), expectedPath.string());
    const auto lines = readLines(expectedPath);
    // The 18 lines are the warning, 16 header lines and the final "Logging start".
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "[warning] Looking for old log files routine failed with error: 2");

    // Header line n is file line n, below the warning.
    const std::pair<std::size_t, std::string> exactLines[] = {
        {1, kRule},
        {2, "\t\tTessaline - Logging started"},
        {3, kRule},
        {4, "> Plugin Version\t\t: 1.3.1"},
        {6, "> Host System Info: "},
        {7, "\t- OS: "},
        {8, "\t\tLinux " + firstLineOf("/proc/sys/kernel/osrelease")},
        {9, "\t- CPU: "},
        {11, "\t- Memory: "},
        {12, "\t\t" + totalMemoryMegabytes()},
        {13, "\t- Host: "},
        {14, "\t\tHost Label_ws [background]"},
        {15, ""},
        {16, kRule},
        {17, "[info] Logging start"},
    };
    for (const auto& [index, text] : exactLines) EXPECT_EQ(lines[index], text) << "header line " << index;

    EXPECT_TRUE(std::regex_match(lines[5], std::regex("> Timestamp\t\t\t: (Mon|Tue|Wed|Thu|Fri|Sat|Sun) "
                                                      "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                                      "[ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}")))
        << lines[5];
    ASSERT_TRUE(lines[10].starts_with("\t\t"));
    // The kernel reports the same brand string with surrounding spaces trimmed.
    if (const std::string model = cpuModelName(); !model.empty()) {
        EXPECT_EQ(trimSpaces(lines[10].substr(2)), model);
    }
}

TEST(PluginLog, MakesEveryMissingLevelOfTheLogFolder) {
    const TempHome home;
    // The log goes to $XDG_DATA_HOME/PAVO/Tessaline13/log, and none of those levels exist
    // beforehand.
    setenv("XDG_DATA_HOME", (home.root() / "fresh" / "share").c_str(), 1); // restored by TempHome
    const auto log = startLog();
    EXPECT_EQ(log.currentLogPath(), (home.root() / "fresh/share/PAVO/Tessaline13/log" / (kBase + ".log")).string());
    EXPECT_TRUE(fs::is_regular_file(log.currentLogPath()));
}

// There are ten archives plus a current log. Archiving the log adds an eleventh, and pruning to
// ten removes the oldest stamp, day 1.
TEST(PluginLog, ArchivesTheEarlierLogThenKeepsTenArchives) {
    const TempHome home;
    const fs::path folder = logFolder(home);
    fs::create_directories(folder);
    for (const auto& suffix : januaryArchives(1, 10)) writeText(folder / (kBase + suffix), "");
    writeText(folder / (kBase + ".log"), "previous run\n");

    // The stamps have fixed width, so string order equals time order, and the new stamp must fall
    // between before and after.
    const std::string before = stampNow();
    const auto log = startLog();
    const std::string after = stampNow();

    std::vector<std::string> archives;
    for (const auto& name : namesIn(folder))
        if (name != kBase + ".log") archives.push_back(name);
    ASSERT_EQ(archives.size(), 10u);
    EXPECT_EQ(archives.front(), kBase + "_250102-120000.log"); // the oldest went
    const std::string newest = archives.back();
    // The stamp is the 13 characters after the base name and its "_".
    const std::string stamp = newest.substr(kBase.size() + 1, 13);
    EXPECT_EQ(newest, kBase + "_" + stamp + ".log");
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(readText(folder / newest), "previous run\n");

    const auto lines = readLines(log.currentLogPath());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), kRule); // archives were found: no warning
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "previous run"), 0);
}

// Each start archives the file left by the previous one, even within the same second.
TEST(PluginLog, SecondStartArchivesTheLogOfTheFirst) {
    const TempHome home;
    startLog();
    PAVO::writeLogLine("first run", PAVO::kLogInfo, false);
    const auto log = startLog();
    PAVO::writeLogLine("second run", PAVO::kLogInfo, false);

    const auto names = namesIn(logFolder(home));
    ASSERT_EQ(names.size(), 2u); // the current log, then its archive ('.' sorts before '_')
    EXPECT_EQ(fs::path(log.currentLogPath()).filename(), names[0]);
    const auto archived = readLines(logFolder(home) / names[1]);
    const auto current = readLines(log.currentLogPath());
    ASSERT_FALSE(archived.empty());
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(archived.back(), "[info] first run");
    EXPECT_EQ(current.back(), "[info] second run");
    EXPECT_EQ(std::count(current.begin(), current.end(), "[info] first run"), 0);
}

namespace {

// suffixes are created in the order listed, keep is the number of archives removeOldArchives may
// leave, and survivors are all names expected afterwards.
struct ArchiveCase {
    const char* name;
    std::vector<std::string> suffixes; // file names after the base name
    int keep;
    std::vector<std::string> survivors;
};

// An archive is the base name, "_", six digits, "-", six digits, and then anything ending in
// ".log", so "_copy" still counts by its stamp. With keep 0, the malformed names survive while
// every well-formed archive goes.
const ArchiveCase kArchiveCases[] = {
    {"twelve_keep_the_ten_newest_by_name_stamp", januaryArchives(1, 12), 10, januaryArchives(3, 12)},
    {"copy_counts_with_its_stamp_when_older",
     {"_250101-120000_copy.log", "_250102-120000.log"},
     1,
     {"_250102-120000.log"}},
    {"copy_counts_with_its_stamp_when_newer",
     {"_250103-120000_copy.log", "_250102-120000.log"},
     1,
     {"_250103-120000_copy.log"}},
    {"short_stamp_is_no_archive", {"_25010-120000.log", "_250101-120000.log"}, 0, {"_25010-120000.log"}},
    {"other_names_are_left_alone",
     {".log", "_ws_250101-120000.log", "_250101-120000.txt", "_250101_120000.log", "_2501011-20000.log",
      "_250101-12000a.log"},
     0,
     {".log", "_ws_250101-120000.log", "_250101-120000.txt", "_250101_120000.log", "_2501011-20000.log",
      "_250101-12000a.log"}},
};

// Makes gtest name a failing case by its name rather than by a dump of its bytes.
void PrintTo(const ArchiveCase& testCase, std::ostream* out) { *out << testCase.name; }

class RemoveOldArchives : public ::testing::TestWithParam<ArchiveCase> {};

} // namespace

TEST_P(RemoveOldArchives, DeletesAllButTheNewestByNameStamp) {
    const TempHome home;
    const fs::path folder = home.root() / "log";
    fs::create_directory(folder);
    // File dates run against the stamps: the first listed file is the newest on disk.
    const auto now = fs::file_time_type::clock::now();
    int hoursBack = 0;
    for (const auto& suffix : GetParam().suffixes) {
        writeText(folder / (kBase + suffix), "");
        // hoursBack grows with each file, so the first listed file is the newest on disk. Ordering
        // by modification time would then keep the wrong files.
        fs::last_write_time(folder / (kBase + suffix), now - std::chrono::hours(hoursBack++));
    }

    // The folder argument must end with "/".
    PAVO::removeOldArchives(folder.string() + "/", kBase, GetParam().keep);

    std::vector<std::string> expected;
    for (const auto& suffix : GetParam().survivors) expected.push_back(kBase + suffix);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder), expected);
}

INSTANTIATE_TEST_SUITE_P(PluginLog, RemoveOldArchives, ::testing::ValuesIn(kArchiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A non-empty folder cannot be deleted, so it is reported as an error. A missing folder gives the
// same warning as a first start.
TEST(PluginLog, ArchiveRemovalReportsFailuresInTheLog) {
    const TempHome home;
    const auto log = startLog();
    const fs::path folder = logFolder(home);
    // A non-empty folder with an archive's name cannot be deleted.
    fs::create_directories(folder / (kBase + "_200101-000000.log") / "content");

    PAVO::removeOldArchives(folder.string() + "/", kBase, 0);
    EXPECT_EQ(readLines(log.currentLogPath()).back(), "[error] Failed to delete old log files");

    PAVO::removeOldArchives((home.root() / "missing").string() + "/", kBase, 0);
    EXPECT_EQ(readLines(log.currentLogPath()).back(),
              "[warning] Looking for old log files routine failed with error: 2");
}

// Levels 3 and -1 fall back to info. A null time omits the stamp. Milliseconds are padded to three
// digits.
TEST(PluginLog, FormatsLevelTagTimeStampAndMessage) {
    std::tm time{};
    time.tm_year = 2025 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 7;
    time.tm_hour = 9;
    time.tm_min = 41;
    time.tm_sec = 5;
    struct Case {
        int level;
        const std::tm* localTime;
        int milliseconds;
        const char* line;
    };
    const Case cases[] = {
        {0, &time, 42, "[info] 2025-03-07 09:41:05.042: message"},
        {1, &time, 42, "[warning] 2025-03-07 09:41:05.042: message"},
        {2, &time, 42, "[error] 2025-03-07 09:41:05.042: message"},
        {3, &time, 42, "[info] 2025-03-07 09:41:05.042: message"},
        {0, &time, 0, "[info] 2025-03-07 09:41:05.000: message"},
        {0, &time, 999, "[info] 2025-03-07 09:41:05.999: message"},
        {-1, nullptr, 0, "[info] message"},
        {2, nullptr, 0, "[error] message"},
    };
    for (const auto& [level, localTime, milliseconds, line] : cases)
        EXPECT_EQ(PAVO::formatLogLine("message", level, localTime, milliseconds), line) << "level " << level;

    // archiveTimestamp uses a two-digit year with "%y%m%d-%H%M%S" fields, the same form as
    // stampNow.
    EXPECT_EQ(PAVO::archiveTimestamp(time), "250307-094105");
}

TEST(PluginLog, WritesNumberedLinesWithAndWithoutTimeStamp) {
    const TempHome home;
    const auto log = startLog();
    // The number follows the prefix directly, sign included. The last argument decides whether a
    // time stamp is written.
    PAVO::writeLogLineWithNumber("Frames: ", -12, PAVO::kLogWarning, false);
    PAVO::writeLogLineWithNumber("count ", 7, PAVO::kLogError, true);

    const auto lines = readLines(log.currentLogPath());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "[warning] Frames: -12");
    const std::regex stamped(R"(\[error\] \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}: count 7)");
    EXPECT_TRUE(std::regex_match(lines.back(), stamped)) << lines.back();
}

// Eight threads each write 200 long lines. The 500-character padding makes lines long enough that
// unsynchronised writes would likely interleave inside a line.
TEST(PluginLog, LinesFromConcurrentThreadsStayWhole) {
    const TempHome home;
    const auto log = startLog();
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 200;
    const std::string padding(500, 'x');

    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread)
        writers.emplace_back([thread, &padding] {
            for (int line = 0; line < kLinesEach; ++line)
                PAVO::writeLogLine("thread " + std::to_string(thread) + " line " + std::to_string(line) + " " + padding,
                                   PAVO::kLogInfo, line % 2 == 0);
        });
    for (auto& writer : writers) writer.join();

    const auto lines = readLines(log.currentLogPath());
    // Lines before "Logging start" are header, so only the lines after it are checked.
    const auto start = std::find(lines.begin(), lines.end(), "[info] Logging start");
    ASSERT_NE(start, lines.end());
    const std::regex whole(R"(\[info\] (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}: )?thread (\d+) line (\d+) x{500})");
    std::set<std::pair<int, int>> seen;
    for (auto line = start + 1; line != lines.end(); ++line) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(*line, parts, whole)) << *line;
        const int lineNumber = std::stoi(parts[3]);
        // A stamp must appear exactly on the even line numbers, as each writer asked.
        EXPECT_EQ(parts[1].matched, lineNumber % 2 == 0) << *line;
        seen.emplace(std::stoi(parts[2]), lineNumber);
    }
    // The line count and the set size together show that no line was lost and none was duplicated.
    EXPECT_EQ(lines.end() - (start + 1), kThreads * kLinesEach);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLinesEach));
}
