/*
 * Tests for the user folder helpers: how the maker folder follows XDG_DATA_HOME, HOME and the
 * password database; how the product folder and its presets, log and config sub folders are made;
 * and how folders are opened. Each test holds a TempHome, which restores HOME and XDG_DATA_HOME
 * when it ends. ScopedPath does the same for PATH, so a fake xdg-open can be put first. The
 * parameterized cases give the expected folder, or nullptr to build it from the current user's
 * password database entry.
 */
#include "utils/UserFolders.h"

#include "utils/PluginLog.h"

#include "TestFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testfiles::readLines;
using testfiles::readText;
using testfiles::writeText;
using testsupport::TempHome;

namespace {

// nullptr unsets the variable.
void setOrUnset(const char* name, const char* value) {
    // setenv replaces any existing value because its third argument is nonzero.
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// PATH is restored when the test is done, like HOME and XDG_DATA_HOME by TempHome.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) {
        // An unset PATH leaves old_ empty, so the destructor unsets PATH again instead of setting
        // it to an empty string.
        if (const char* old = std::getenv("PATH")) old_ = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() { setOrUnset("PATH", old_ ? old_->c_str() : nullptr); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    std::optional<std::string> old_;
};

struct MakerFolderCase {
    const char* name;
    const char* xdgDataHome;
    const char* home;
    /// nullptr: below the home folder the password database gives this user.
    const char* expected;
};

const MakerFolderCase kMakerFolderCases[] = {
    {"xdg_data_home_wins", "/u/data", "/u/home", "/u/data/PAVO/"},
    {"unset_xdg_falls_back_to_home", nullptr, "/u/home", "/u/home/.local/share/PAVO/"},
    {"empty_xdg_counts_as_unset", "", "/u/home", "/u/home/.local/share/PAVO/"},
    {"relative_xdg_counts_as_unset", "data", "/u/home", "/u/home/.local/share/PAVO/"},
    {"neither_gives_the_password_database_home", nullptr, nullptr, nullptr},
    {"empty_home_counts_as_unset", nullptr, "", nullptr},
    {"relative_home_counts_as_unset", nullptr, "home", nullptr},
};

std::string passwordDatabaseHome() {
    const passwd* entry = getpwuid(getuid());
    // With no entry this yields an empty string, and the expected folder then becomes
    // /.local/share/PAVO/.
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Lets gtest print a case by its name instead of its raw bytes in failure messages.
void PrintTo(const MakerFolderCase& testCase, std::ostream* out) { *out << testCase.name; }

class MakerFolder : public ::testing::TestWithParam<MakerFolderCase> {};

} // namespace

TEST_P(MakerFolder, FollowsTheEnvironment) {
    const TempHome home; // restores both variables afterwards
    setOrUnset("XDG_DATA_HOME", GetParam().xdgDataHome);
    setOrUnset("HOME", GetParam().home);
    // For unset_xdg_falls_back_to_home this is /u/home/.local/share/PAVO/; for the last three
    // cases it is the password database home plus /.local/share/PAVO/.
    const std::string expected =
        GetParam().expected ? GetParam().expected : passwordDatabaseHome() + "/.local/share/PAVO/";
    ASSERT_TRUE(expected.starts_with('/')) << "the folder never depends on the working folder";
    EXPECT_EQ(PAVO::makerFolder(), expected);
}

// Each case's name becomes its test name, so the names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(UserFolders, MakerFolder, ::testing::ValuesIn(kMakerFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserFolders, ProductFolderJoinsNameAndVersionBelowTheMakerFolder) {
    const TempHome home;
    // The versions 1 and 3 are joined without a separator, giving Tessaline13/.
    EXPECT_EQ(PAVO::productUserFolder("Tessaline", 1, 3), home.makerFolder().string() + "/Tessaline13/");
}

TEST(UserFolders, PrepareMakesTheUserFolderWithItsSubFolders) {
    const TempHome home;
    const std::string folder = PAVO::productUserFolder("Tessaline", 1, 3);
    // An empty string means success; otherwise it holds the reason.
    EXPECT_EQ(PAVO::prepareUserFolder(folder), "");
    for (const char* sub : {"presets", "log", "config"}) EXPECT_TRUE(fs::is_directory(folder + sub)) << sub;
    // Nothing but the folders is left behind by the write check.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    EXPECT_EQ(PAVO::prepareUserFolder(folder), "") << "an existing folder is as good";
}

TEST(UserFolders, PrepareTellsWhyAHomeCannotHoldTheFolder) {
    const TempHome home;
    const fs::path file = home.root() / "a-file";
    writeText(file, "not a folder");
    const fs::path missing = home.root() / "nonexistent";
    fs::create_directories(home.root() / "data-with-file");
    writeText(home.root() / "data-with-file" / "PAVO", "a file where the maker folder belongs");
    struct Case {
        const char* xdgDataHome;
        std::string home;
        std::string reason;
    };
    const std::string dataWithFile = (home.root() / "data-with-file").string();
    // In the last case HOME is a file but XDG_DATA_HOME is used, and the failure comes from the
    // file named PAVO. Only a prefix is compared, because text from the system follows the colon.
    const std::vector<Case> cases = {
        {nullptr, file.string(), file.string() + " is not a folder"},
        {nullptr, "/dev/null", "/dev/null is not a folder"},
        {nullptr, missing.string(), missing.string() + " does not exist"},
        {dataWithFile.c_str(), file.string(), "cannot make " + dataWithFile + "/PAVO/Tessaline13/: "},
    };
    for (const Case& c : cases) {
        // All cases share one TempHome, so each case sets both variables.
        setOrUnset("XDG_DATA_HOME", c.xdgDataHome);
        setOrUnset("HOME", c.home.c_str());
        const std::string reason = PAVO::prepareUserFolder(PAVO::productUserFolder("Tessaline", 1, 3));
        EXPECT_TRUE(reason.starts_with(c.reason)) << c.home << ": " << reason;
    }
    // A missing home is not made.
    EXPECT_FALSE(fs::exists(missing));
}

TEST(UserFolders, CreateFolderMakesOnlyTheLastLevel) {
    const TempHome home;
    const std::string folder = (home.root() / "made").string() + "/";

    // createFolder returns true when it made the folder and false when it already existed. A
    // missing parent throws fs::filesystem_error instead of being made.
    EXPECT_TRUE(PAVO::createFolder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    bool again = true;
    EXPECT_NO_THROW(again = PAVO::createFolder(folder));
    EXPECT_FALSE(again);
    EXPECT_THROW(PAVO::createFolder((home.root() / "missing" / "child").string() + "/"), fs::filesystem_error);
}

TEST(UserFolders, OpenFolderPassesThePathAsOneArgumentWithoutAShell) {
    const TempHome home;
    const fs::path bin = home.root() / "bin";
    const fs::path record = home.root() / "record";
    const fs::path pwned = home.root() / "pwned";
    fs::create_directory(bin);
    // The fake browser writes its argument count and first argument, then
    // renames the record into place so that it is never seen half-written.
    writeText(bin / "xdg-open", "#!/bin/sh\n"
                                "{ printf '%s\\n' \"$#\"; printf '%s' \"$1\"; } > '" +
                                    record.string() + ".part'\nmv '" + record.string() + ".part' '" + record.string() +
                                    "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // The fake script comes first, and the system folders follow so that the mv it runs is still
    // found.
    const ScopedPath path(bin.string() + ":/usr/bin:/bin");
    // A shell would split at the spaces, run the substitution first and the
    // second command after.
    const std::string folder =
        home.root().string() + "/My Looks $(touch " + pwned.string() + "); touch " + pwned.string() + "/";

    ASSERT_TRUE(PAVO::openFolder(folder));
    // The started program may still be running when openFolder returns, so the test polls for up
    // to about ten seconds (1000 × 10 ms).
    for (int attempt = 0; attempt < 1000 && !fs::exists(record); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // One argument equal to the whole folder shows it was neither split nor expanded.
    EXPECT_EQ(readText(record), "1\n" + folder);
    EXPECT_FALSE(fs::exists(pwned));
}

TEST(UserFolders, OpenFolderLogsAProgramThatCannotBeStarted) {
    const TempHome home;
    // The log gives openFolder a current log file to record its failure in.
    const PAVO::PluginLog log("Tessaline", 1, 3, 1, "HOSTNAME", "Host", "", false);
    const fs::path emptyBin = home.root() / "empty-bin";
    fs::create_directory(emptyBin);
    // PATH holds only an empty folder, so no xdg-open can be found.
    const ScopedPath path(emptyBin.string());

    EXPECT_FALSE(PAVO::openFolder("/some/folder/"));
    EXPECT_EQ(readLines(log.currentLogPath()).back(), "[error] Failed to open /some/folder/");
}

// This test needs no TempHome or fake PATH, because the call must fail before anything is opened.
TEST(UserFolders, WithoutAUserFolderNoSubFolderIsOpened) {
    // Never "presets/" alone, relative to the working folder.
    EXPECT_FALSE(PAVO::openUserSubfolder("", "presets"));
}
