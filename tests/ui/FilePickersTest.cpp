/*
 * Tests the file pickers by placing scripted zenity or kdialog programs in a private bin folder
 * that is the whole PATH. Each test then checks the exact argument list the program received, the
 * returned path, the remembered-folder file and the log lines. Before each test the fixture sets
 * DISPLAY, clears WAYLAND_DISPLAY and reloads dialog paths from the sandbox user folder, so a
 * picker starts in the sandbox home until a test confirms a path. A FakeProgram given no answer
 * exits 1, which the pickers treat as a cancel and answer with "".
 */
#include "ui/FilePickers.h"
#include "ui/UiTestSupport.h"
#include "utils/DialogPaths.h"
#include "utils/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace PAVO;
using uitest::FakeProgram;
using uitest::ScopedEnv;
using Strings = std::vector<std::string>;

namespace {

constexpr const char* kId = "DialogID_PresetImportExport";

// Pickers with a display name that no server answers: the fake choosers never connect.
class FilePickers : public ::testing::Test {
protected:
    // Member order matters here. sandbox_ is declared first, so its root exists when bin_ is
    // derived from it, and the three ScopedEnv members are destroyed before the sandbox.
    FilePickers()
        : bin_(sandbox_.root() / "bin"), path_("PATH", bin_.string()), display_("DISPLAY", ":99"),
          wayland_("WAYLAND_DISPLAY", std::nullopt) {
        std::filesystem::create_directories(bin_);
        // Loading replaces whatever folders an earlier test in the same process remembered, so
        // every test starts with an empty memory.
        loadDialogPaths(sandbox_.userFolder());
    }

    // What initialDialogFolder returns when nothing is remembered for an id.
    std::string home() const { return (sandbox_.root() / "home").string(); }
    // The file rememberDialogFolder writes. If it is absent after a picker call, nothing was
    // stored.
    std::filesystem::path memoryFile() const { return sandbox_.userFolder() + "config/dialog_paths.conf"; }

    uitest::UiSandbox sandbox_;
    std::filesystem::path bin_;
    ScopedEnv path_, display_, wayland_;
};

} // namespace

// The title holds quotes, $(...), backticks, a pipe and a star. If any shell parsed it, touch
// would create the marker file. The fake has no answer, so the picker returns "".
TEST_F(FilePickers, ArgumentsReachTheChooserUntouched) {
    const FakeProgram zenity(bin_, "zenity");
    const std::string marker = (sandbox_.root() / "injected").string();
    const std::string title = "Load \"Look\" $(touch " + marker + "); `touch " + marker + "` ' | *";
    // The description and extension are joined into one named filter, and a catch-all filter
    // always follows it.
    EXPECT_EQ(openFileDialog(title, "xml", kId, "Tessaline preset"), "");
    EXPECT_EQ(zenity.arguments(),
              (Strings{"--file-selection", "--title=" + title, "--filename=" + home() + "/",
                       "--file-filter=Tessaline preset (*.xml) | *.xml", "--file-filter=All Files (*.*) | *"}));
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a shell read the title";
}

// A cancel from either an open or a save picker must leave the memory file uncreated and keep the
// home folder as the start.
TEST_F(FilePickers, CancellingChangesNoRememberedFolder) {
    const FakeProgram zenity(bin_, "zenity");
    EXPECT_EQ(openFileDialog("Load", "xml", kId, ""), "");
    EXPECT_EQ(saveFileDialog("Export", "look.xml", "xml", kId, ""), "");
    EXPECT_FALSE(std::filesystem::exists(memoryFile()));
    EXPECT_EQ(initialDialogFolder(kId), home());
}

// Quotes and apostrophes in folder and file names survive. Only the chooser's trailing newline is
// dropped.
TEST_F(FilePickers, AConfirmedPathIsReturnedAsItIsAndItsFolderRemembered) {
    const FakeProgram zenity(bin_, "zenity");
    const std::string folder = (sandbox_.root() / "My \"Looks\" it's here").string() + "/";
    const std::string chosen = folder + "Warm 'print' \"v2\".xml";
    zenity.answer(chosen + "\n");
    EXPECT_EQ(openFileDialog("Load", "xml", kId, "Tessaline preset"), chosen);
    // Only the folder part, with its trailing slash, is stored under the id, as one "id=folder"
    // line.
    EXPECT_EQ(testfiles::readText(memoryFile()), std::string(kId) + "=" + folder + "\n");

    // The next picker of the same id starts there.
    EXPECT_EQ(saveFileDialog("Export", "look.xml", ".xml", kId, "Tessaline preset"), chosen);
    // For a save, --filename joins the remembered folder and the suggested name.
    EXPECT_EQ(zenity.arguments(),
              (Strings{"--file-selection", "--save", "--confirm-overwrite", "--title=Export",
                       "--filename=" + folder + "look.xml", "--file-filter=Tessaline preset (*.xml) | *.xml",
                       "--file-filter=All Files (*.*) | *"}));
}

// With no description, the filter is named "<ext> files". With an empty extension, the description
// is ignored and only the catch-all filter remains, which makes four arguments in all.
TEST_F(FilePickers, FilterListFollowsExtensionAndDescription) {
    const FakeProgram zenity(bin_, "zenity");
    openFileDialog("Load", ".cube", kId, "");
    EXPECT_EQ(zenity.arguments().at(3), "--file-filter=cube files (*.cube) | *.cube");
    openFileDialog("Load", "", kId, "ignored without extension");
    EXPECT_EQ(zenity.arguments().back(), "--file-filter=All Files (*.*) | *");
    EXPECT_EQ(zenity.arguments().size(), 4U);
}

// The answer "fresh" has no extension, so ".xml" is appended before the path is returned.
TEST_F(FilePickers, SavingAddsAMissingExtensionButNeverOverwritesUnasked) {
    const FakeProgram zenity(bin_, "zenity");
    const std::string folder = (sandbox_.root() / "out").string() + "/";
    std::filesystem::create_directories(folder);
    zenity.answer(folder + "fresh\n");
    EXPECT_EQ(saveFileDialog("Export", "look.xml", "xml", kId, ""), folder + "fresh.xml");

    // "taken.xml" exists and the chooser only confirmed "taken": the question
    // goes through the dialog window, which is not running here, so the answer is no.
    testfiles::writeText(folder + "taken.xml", "precious");
    zenity.answer(folder + "taken\n");
    // Using a different id shows that a refused overwrite stores no folder, since this id still
    // starts in home.
    EXPECT_EQ(saveFileDialog("Export", "look.xml", "xml", "another id", ""), "");
    EXPECT_EQ(initialDialogFolder("another id"), home());
    EXPECT_EQ(testfiles::readText(folder + "taken.xml"), "precious");
}

// Only kdialog is on PATH. Its title and start path are separate arguments, and its filters are
// "pattern|name" lines joined by a newline.
TEST_F(FilePickers, KdialogServesWhenZenityIsMissing) {
    const FakeProgram kdialog(bin_, "kdialog");
    kdialog.answer("/looks/a b.xml\n");
    EXPECT_EQ(openFileDialog("Load", "xml", kId, "Tessaline preset"), "/looks/a b.xml");
    EXPECT_EQ(kdialog.arguments(), (Strings{"--title", "Load", "--getopenfilename", home() + "/",
                                            "*.xml|Tessaline preset (*.xml)\n*|All Files (*.*)"}));
    // The save starts in "/looks/", the folder remembered from the open above.
    saveFileDialog("Export", "look.xml", "xml", kId, "Tessaline preset");
    EXPECT_EQ(kdialog.arguments().at(2), "--getsavefilename");
    EXPECT_EQ(kdialog.arguments().at(3), "/looks/look.xml");
}

// The bin folder is empty. Each call writes one warning, so two calls leave two lines.
TEST_F(FilePickers, WithoutAChooserProgramThePickerSaysWhyAndReturnsNothing) {
    EXPECT_EQ(openFileDialog("Load", "xml", kId, ""), "");
    EXPECT_EQ(saveFileDialog("Export", "look.xml", "xml", kId, ""), "");
    EXPECT_EQ(sandbox_.countLogLine("[warning] No file dialog program found: install zenity or kdialog."), 2);
}

// DISPLAY is cleared here on top of the fixture's cleared WAYLAND_DISPLAY. ran() being false shows
// the check comes before the chooser is started.
TEST_F(FilePickers, WithoutADisplayThePickerSaysWhyAndStartsNothing) {
    const FakeProgram zenity(bin_, "zenity");
    zenity.answer("/looks/a.xml\n");
    const ScopedEnv noDisplay("DISPLAY", std::nullopt);
    EXPECT_EQ(openFileDialog("Load", "xml", kId, ""), "");
    EXPECT_EQ(saveFileDialog("Export", "look.xml", "xml", kId, ""), "");
    EXPECT_FALSE(zenity.ran());
    EXPECT_EQ(sandbox_.countLogLine("[warning] No display for the file dialog: DISPLAY and WAYLAND_DISPLAY are unset."),
              2);
}
