/*
 * Tests the dialog-folder memory. loadDialogPaths reads config/dialog_paths.conf under a product
 * user folder. initialDialogFolder answers per id and falls back to HOME. rememberDialogFolder
 * keeps the folder part of a chosen path and rewrites the whole file. TempHome supplies HOME and
 * the data folders, and it restores them afterwards.
 */
#include "utils/DialogPaths.h"

#include "utils/UserFolders.h"

#include "TestFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using PAVO::kDialogIdPresetImportExport;
using testfiles::readText;
using testfiles::writeText;

namespace {

class DialogPaths : public ::testing::Test {
protected:
    // rememberDialogFolder writes into config, so the folder must exist before the first remember.
    void SetUp() override { fs::create_directories(fs::path(userFolder) / "config"); }

    fs::path file() const { return fs::path(userFolder) / "config" / "dialog_paths.conf"; }
    std::string homeFolder() const { return (home.root() / "home").string(); }

    testsupport::TempHome home;
    // Declared after home, so productUserFolder runs once TempHome has set the environment it
    // reads.
    std::string userFolder = PAVO::productUserFolder("Tessaline", 1, 3);
};

struct FolderPartCase {
    const char* chosenPath;
    const char* folder;
};

// The folder part ends at the later of the last slash and the last backslash, and keeps that
// character. For "/home/u/a/b\\c.xml", the backslash comes last, so the cut falls after it.
const FolderPartCase kFolderPartCases[] = {
    {"D:/Looks/a.xml", "D:/Looks/"},
    {"D:\\Looks\\a.xml", "D:\\Looks\\"},
    {"/home/u/a\\b/c.xml", "/home/u/a\\b/"},
    {"/home/u/a/b\\c.xml", "/home/u/a/b\\"},
    {"/top.xml", "/"},
};

} // namespace

TEST_F(DialogPaths, WithoutAFileThePickerStartsInHome) {
    PAVO::loadDialogPaths(userFolder);
    EXPECT_EQ(PAVO::initialDialogFolder(kDialogIdPresetImportExport), homeFolder());
    // With HOME unset, the fallback folder is "".
    unsetenv("HOME"); // restored by TempHome
    EXPECT_EQ(PAVO::initialDialogFolder(kDialogIdPresetImportExport), "");
}

TEST_F(DialogPaths, RemembersTheFolderPartAndWritesIt) {
    for (const auto& [chosenPath, folder] : kFolderPartCases) {
        SCOPED_TRACE(chosenPath);
        PAVO::loadDialogPaths(userFolder);
        PAVO::rememberDialogFolder(kDialogIdPresetImportExport, chosenPath);
        EXPECT_EQ(readText(file()), std::string("DialogID_PresetImportExport=") + folder + "\n");
        EXPECT_EQ(PAVO::initialDialogFolder(kDialogIdPresetImportExport), folder);
        // Reloading from disk proves the written file reads back to the same folder.
        PAVO::loadDialogPaths(userFolder); // a later process reads it back
        EXPECT_EQ(PAVO::initialDialogFolder(kDialogIdPresetImportExport), folder);
    }
}

// A line is split at its first '=', and spaces stay in both key and value. A later duplicate key
// wins, and a line without '=' is ignored. The rewrite sorts keys by byte, so uppercase keys come
// before "a".
TEST_F(DialogPaths, ReadsLinesAsWrittenAndRewritesInByteOrder) {
    writeText(file(), "a=lower\nA=B=C\nno equals sign\nX=first\nB = c d \nX=second\n");
    PAVO::loadDialogPaths(userFolder);

    EXPECT_EQ(PAVO::initialDialogFolder("A"), "B=C");
    EXPECT_EQ(PAVO::initialDialogFolder("X"), "second");
    EXPECT_EQ(PAVO::initialDialogFolder("B "), " c d ");
    EXPECT_EQ(PAVO::initialDialogFolder("no equals sign"), homeFolder());

    PAVO::rememberDialogFolder(kDialogIdPresetImportExport, "/p/q.xml");
    EXPECT_EQ(readText(file()), "A=B=C\nB = c d \nDialogID_PresetImportExport=/p/\nX=second\na=lower\n");
}

// A chosen path with no separator leaves the file byte for byte unchanged, duplicates included,
// and stores nothing.
TEST_F(DialogPaths, APathWithoutSeparatorChangesNothing) {
    const std::string before = "X=1\nX=2\n";
    writeText(file(), before);
    PAVO::loadDialogPaths(userFolder);

    PAVO::rememberDialogFolder(kDialogIdPresetImportExport, "a.xml");
    EXPECT_EQ(readText(file()), before);
    EXPECT_EQ(PAVO::initialDialogFolder(kDialogIdPresetImportExport), homeFolder());
}

// A load whose file is gone still clears what the earlier load read.
TEST_F(DialogPaths, LoadingReplacesWhatWasReadBefore) {
    writeText(file(), "A=/first/\n");
    PAVO::loadDialogPaths(userFolder);
    fs::remove(file());
    PAVO::loadDialogPaths(userFolder);
    EXPECT_EQ(PAVO::initialDialogFolder("A"), homeFolder());
}
