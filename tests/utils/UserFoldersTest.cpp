#include "utils/UserFolders.h"

#include "utils/PluginLog.h"

#include "TestFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using testfiles::readLines;
using testfiles::readText;
using testfiles::writeText;
using testsupport::TempHome;

namespace {

// nullptr unsets the variable.
void setOrUnset(const char* name, const char* value) {
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// PATH is restored when the test is done, like HOME and XDG_DATA_HOME by TempHome.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) {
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
    const char* expected;
};

const MakerFolderCase kMakerFolderCases[] = {
    {"xdg_data_home_wins", "/u/data", "/u/home", "/u/data/PAVO/"},
    {"unset_xdg_falls_back_to_home", nullptr, "/u/home", "/u/home/.local/share/PAVO/"},
    {"empty_xdg_counts_as_unset", "", "/u/home", "/u/home/.local/share/PAVO/"},
    {"neither_gives_empty", nullptr, nullptr, ""},
    {"empty_home_counts_as_unset", nullptr, "", ""},
};

void PrintTo(const MakerFolderCase& testCase, std::ostream* out) { *out << testCase.name; }

class MakerFolder : public ::testing::TestWithParam<MakerFolderCase> {};

} // namespace

TEST_P(MakerFolder, FollowsTheEnvironment) {
    const TempHome home; // restores both variables afterwards
    setOrUnset("XDG_DATA_HOME", GetParam().xdgDataHome);
    setOrUnset("HOME", GetParam().home);
    EXPECT_EQ(PAVO::makerFolder(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(UserFolders, MakerFolder, ::testing::ValuesIn(kMakerFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserFolders, ProductFolderJoinsNameAndVersionBelowTheMakerFolder) {
    const TempHome home;
    EXPECT_EQ(PAVO::productUserFolder("Tessaline", 1, 3), home.makerFolder().string() + "/Tessaline13/");
}

TEST(UserFolders, CreateFolderMakesOnlyTheLastLevel) {
    const TempHome home;
    const std::string folder = (home.root() / "made").string() + "/";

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
    const ScopedPath path(bin.string() + ":/usr/bin:/bin");
    // A shell would split at the spaces, run the substitution first and the
    // second command after.
    const std::string folder =
        home.root().string() + "/My Looks $(touch " + pwned.string() + "); touch " + pwned.string() + "/";

    ASSERT_TRUE(PAVO::openFolder(folder));
    for (int attempt = 0; attempt < 1000 && !fs::exists(record); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readText(record), "1\n" + folder);
    EXPECT_FALSE(fs::exists(pwned));
}

TEST(UserFolders, OpenFolderLogsAProgramThatCannotBeStarted) {
    const TempHome home;
    const PAVO::PluginLog log("Tessaline", 1, 3, 1, "HOSTNAME", "Host", "", false);
    const fs::path emptyBin = home.root() / "empty-bin";
    fs::create_directory(emptyBin);
    const ScopedPath path(emptyBin.string());

    EXPECT_FALSE(PAVO::openFolder("/some/folder/"));
    EXPECT_EQ(readLines(log.currentLogPath()).back(), "[error] Failed to open /some/folder/");
}
