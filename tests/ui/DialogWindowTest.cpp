// Real dialogs on an Xvfb server of the test's own, driven with xdotool and
// checked from the window and from screenshots.
#include "ui/DesktopDriver.h"
#include "ui/DialogConfig.h"
#include "ui/ImguiUI.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <filesystem>

using namespace PAVO;
using namespace uitest;

namespace {

// A colour of the look as it reaches an 8-bit screen.
Rgb screenColour(double r, double g, double b) {
    // Rounds to the nearest 8-bit value: 0.15 gives 38.25 + 0.5, truncated to 38, and 1.0 gives
    // 255.
    const auto unit = [](double c) { return static_cast<int>(c * 255.0 + 0.5); };
    return {unit(r), unit(g), unit(b)};
}

const Rgb kClearColour = screenColour(0.15, 0.15, 0.15);
const Rgb kWindowBackground = screenColour(0.10, 0.10, 0.12);
const Rgb kErrorColour = screenColour(1.0, 0.3, 0.3);
const Rgb kInfoColour = screenColour(0.3, 0.6, 1.0);
const Rgb kLinkColour = screenColour(0.4, 0.7, 1.0);
// The opaque magenta that writeSolidIcon paints, so the icon is easy to find in a screenshot.
const Rgb kTestIconColour{255, 0, 255};

// Texts that would misbehave if anything read them as a format or an identifier.
const std::string kTrapTitle = "Title %s%n%x ##id";
const std::string kTrapMessage = "Message %n%n%s%%d ###other";

const std::string kKeyReturn = "Return";
const std::string kKeyEscape = "Escape";

void writeSolidIcon(const std::string& path) {
    std::vector<unsigned char> pixels;
    // 48 × 48 opaque magenta RGBA pixels, with a row stride of 48 × 4 bytes.
    for (int i = 0; i < 48 * 48; ++i) pixels.insert(pixels.end(), {255, 0, 255, 255});
    ASSERT_NE(stbi_write_png(path.c_str(), 48, 48, 4, pixels.data(), 48 * 4), 0);
}

bool press(const std::string& key) { return xdotool({"key", key}); }

class DialogWindows : public ::testing::Test {
protected:
    // Members are built in declaration order: the X server, then the sandbox, then StartedDialogs
    // on that sandbox. They are destroyed in reverse, so the X server goes last.
    DialogWindows() { writeSolidIcon(sandbox_.iconPath()); }

    // The one dialog window on screen, once the dialog is past its first frames.
    std::string dialogWindow(FrameWatch& watch) {
        // Failures are recorded, but an empty id is returned so the caller decides whether to
        // stop.
        EXPECT_TRUE(watch.waitForFrame(3));
        const std::vector<std::string> windows = shownDialogWindows();
        EXPECT_EQ(windows.size(), 1U);
        return windows.empty() ? std::string() : windows.front();
    }

    XvfbDisplay display_;
    UiSandbox sandbox_;
    StartedDialogs started_{sandbox_};
};

} // namespace

TEST_F(DialogWindows, TheErrorBoxShowsTheLookAt420By270For95Bytes) {
    const std::string message =
        "The GPU ran out of memory while allocating the frame buffers. Lower the resolution, then retry.";
    // 95 bytes give 150 + 60 + 3 × 20 = 270 by the layout rules checked in DialogLayoutTest.
    ASSERT_EQ(message.size(), 95U);
    FrameWatch watch;
    AsyncDialog<bool> dialog([&] {
        showErrorDialog("TESSALINE", message);
        return true;
    });
    const std::string window = dialogWindow(watch);
    const std::optional<WindowGeometry> geometry = windowGeometry(window);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 420);
    EXPECT_EQ(geometry->height, 270);
    // Centred on the screen.
    EXPECT_EQ(geometry->x, (XvfbDisplay::kScreenWidth - 420) / 2);
    EXPECT_EQ(geometry->y, (XvfbDisplay::kScreenHeight - 270) / 2);

    const std::optional<Screenshot> shot = Screenshot::ofWindow(window);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 420);
    // The rounded window leaves the clear colour in its corners.
    EXPECT_TRUE(shot->at(0, 0).near(kClearColour));
    // Five pixels in at mid-height, inside the rounded edge.
    EXPECT_TRUE(shot->at(5, 135).near(kWindowBackground));
    // The icon, 48 x 48, centred below the 15-unit padding: (420 - 48) / 2 = 186.
    EXPECT_TRUE(shot->at(186 + 4, 15 + 4).near(kTestIconColour));
    EXPECT_FALSE(shot->at(186 - 2, 15 + 4).near(kTestIconColour));
    // The badge, centred 36 right of and below the icon's corner, in the error colour;
    // the "X" symbol in its middle leaves its left side free.
    EXPECT_TRUE(shot->at(186 + 36 - 9, 15 + 36).near(kErrorColour));
    // No pixel in the info colour, so the badge is not the information one.
    EXPECT_EQ(shot->areaOf(kInfoColour).count, 0);

    ASSERT_TRUE(press(kKeyEscape));
    // The lambda always returns true, so this only checks that the dialog ended within 20 s.
    EXPECT_TRUE(dialog.result());
}

TEST_F(DialogWindows, WindowSizesFollowKindAndMessage) {
    struct Case {
        const char* what;
        std::function<void()> request;
        int width, height;
    };
    const Case cases[] = {
        {"2000 bytes stop at 700",
         [] { imguiUI::showInfoMessage("Long", std::string(2000, 'w'), kDialogIconInfo, "OK"); }, 420, 700},
        {"input box at least 270", [] { imguiUI::showInputBox("Name", "", ""); }, 420, 270},
        {"link at least 310, width + 40",
         [] { imguiUI::showInfoMessageWithURL("Link", "short", "https://example.com/", "", 1, "OK", 500); }, 540, 310},
        {"help mail at least 310",
         [] { imguiUI::showInfoMessageWithHelpMail("Help", "short", kDialogIconError, "OK", 380); }, 420, 310},
    };
    // Each iteration builds its own FrameWatch and AsyncDialog and waits for the result, so only
    // one dialog is open at a time.
    for (const Case& c : cases) {
        FrameWatch watch;
        AsyncDialog<bool> dialog([&] {
            c.request();
            return true;
        });
        const std::optional<WindowGeometry> geometry = windowGeometry(dialogWindow(watch));
        ASSERT_TRUE(geometry) << c.what;
        EXPECT_EQ(geometry->width, c.width) << c.what;
        EXPECT_EQ(geometry->height, c.height) << c.what;
        ASSERT_TRUE(press(kKeyEscape));
        EXPECT_TRUE(dialog.result()) << c.what;
    }
}

TEST_F(DialogWindows, EnterAndEscapeAnswerEveryKind) {
    // 600 bytes, more than the 511 the input box keeps.
    const std::string initial(600, 'i');
    struct Case {
        const char* what;
        std::function<std::string()> request;
        const std::string& key;
        std::string answer;
    };
    // Wraps a request that returns nothing into one returning "closed", so every case compares a
    // string.
    const auto closed = [](auto show) {
        return [show] {
            show();
            return std::string("closed");
        };
    };
    const auto info = closed([] { imguiUI::showInfoMessage(kTrapTitle, kTrapMessage, kDialogIconInfo, "OK %n"); });
    const auto link = closed([] {
        imguiUI::showInfoMessageWithURL(kTrapTitle, kTrapMessage, "https://example.com/%n", "%s%n", 1, "OK", 380);
    });
    const auto mail = closed([] { imguiUI::showInfoMessageWithHelpMail(kTrapTitle, kTrapMessage, 2, "OK", 380); });
    const auto question = [] {
        return std::string(imguiUI::showYesNoMessage(kTrapTitle, kTrapMessage, 1, "Yes %n", "No %n") ? "yes" : "no");
    };
    const auto input = [&] { return imguiUI::showInputBox(kTrapTitle, kTrapMessage, initial); };
    const Case cases[] = {
        {"information, Enter", info, kKeyReturn, "closed"},
        {"information, Escape", info, kKeyEscape, "closed"},
        {"link, Enter", link, kKeyReturn, "closed"},
        {"link, Escape", link, kKeyEscape, "closed"},
        {"help mail, Enter", mail, kKeyReturn, "closed"},
        {"help mail, Escape", mail, kKeyEscape, "closed"},
        {"question, Enter", question, kKeyReturn, "yes"},
        {"question, Escape", question, kKeyEscape, "no"},
        {"input, Enter: the first 511 bytes", input, kKeyReturn, std::string(511, 'i')},
        {"input, Escape", input, kKeyEscape, ""},
    };
    for (const Case& c : cases) {
        FrameWatch watch;
        AsyncDialog<std::string> dialog(c.request);
        ASSERT_FALSE(dialogWindow(watch).empty()) << c.what;
        ASSERT_TRUE(press(c.key));
        // Escape answers "no" to a question and gives an empty string from the input box. Enter
        // gives "yes" and the first 511 bytes respectively.
        EXPECT_EQ(dialog.result(), c.answer) << c.what;
    }
}

TEST_F(DialogWindows, EnterDuringTheFirstThreeFramesIsIgnored) {
    FrameWatch watch;
    // Pressed and delivered before the first frame reads its events.
    watch.atFrame(0, [] { press(kKeyReturn); });
    AsyncDialog<bool> dialog([] { return imguiUI::showYesNoMessage("Replace?", "", 1, "Yes", "No"); });
    ASSERT_FALSE(dialogWindow(watch).empty());
    // Three more frames pass before Escape, so an Enter that counted would already have answered
    // true.
    ASSERT_TRUE(watch.waitForMoreFrames(3));
    ASSERT_TRUE(press(kKeyEscape));
    EXPECT_EQ(dialog.result(), false) << "the early Enter answered yes";
}

TEST_F(DialogWindows, ASecondRequestIsRefusedWhileOneIsOpen) {
    FrameWatch watch;
    AsyncDialog<bool> first([] { return imguiUI::showYesNoMessage("First", "open", 0, "Yes", "No"); });
    const std::string window = dialogWindow(watch);

    // From this process: returns at once, shows nothing.
    AsyncDialog<bool> second([] { return imguiUI::showYesNoMessage("Second", "refused", 0, "Yes", "No"); });
    // The in-process second request returns false without waiting for the first.
    EXPECT_EQ(second.result(), false);
    // From another process: the lock is shared.
    ChildRun other({TESSALINE_UI_PROBE, "ask", sandbox_.bundleFolder()});
    EXPECT_EQ(other.exitStatus(), 0);
    // Still only the first window is shown.
    EXPECT_EQ(shownDialogWindows(), std::vector<std::string>{window});
    // The sandbox log holds exactly one "[info] Second: refused" line.
    EXPECT_EQ(sandbox_.countLogLine("[info] Second: refused"), 1);

    ASSERT_TRUE(press(kKeyReturn));
    EXPECT_EQ(first.result(), true);
}

TEST_F(DialogWindows, LinkLinesOpenTheirTargetOnTheDesktop) {
    // A fake xdg-open placed first in PATH receives the opened target, so no real desktop program
    // runs.
    const std::filesystem::path bin = sandbox_.root() / "bin";
    const FakeProgram opener(bin, "xdg-open");
    const ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
    struct Case {
        const char* what;
        std::function<void()> request;
        std::string opened;
    };
    const Case cases[] = {
        {"help mail", [] { imguiUI::showInfoMessageWithHelpMail("Help", "A & B", kDialogIconWarning, "OK", 380); },
         std::string("mailto:") + kSupportMailAddress + "?subject=Help%20Request&body=A%20%26%20B"},
        {"labelled link",
         [] {
             imguiUI::showInfoMessageWithURL("Convert", "m", "https://example.com/c?a=1&b='2'", "Converter",
                                             kDialogIconWarning, "OK", 380);
         },
         "https://example.com/c?a=1&b='2'"},
        {"bare link", [] { imguiUI::showInfoMessageWithURL("Convert", "m", "https://example.com/", "", 1, "OK", 380); },
         "https://example.com/"},
    };
    for (const Case& c : cases) {
        // Each case starts without the xdg-open.args file left by the previous one.
        std::filesystem::remove(bin / "xdg-open.args");
        FrameWatch watch;
        AsyncDialog<bool> dialog([&] {
            c.request();
            return true;
        });
        const std::string window = dialogWindow(watch);
        const std::optional<WindowGeometry> geometry = windowGeometry(window);
        const std::optional<Screenshot> shot = Screenshot::ofWindow(window);
        ASSERT_TRUE(geometry && shot) << c.what;
        // The link text is found by its colour. Its box centre plus the window position gives the
        // screen point to click.
        const Screenshot::Area link = shot->areaOf(kLinkColour);
        ASSERT_GT(link.count, 0) << c.what;
        // --sync waits until the pointer has actually moved before the click.
        ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(geometry->x + link.centreX),
                             std::to_string(geometry->y + link.centreY), "click", "1"}));
        EXPECT_TRUE(waitUntil([&] { return opener.ran(); })) << c.what;
        EXPECT_EQ(opener.arguments(), std::vector<std::string>{c.opened}) << c.what;
        ASSERT_TRUE(press(kKeyEscape));
        EXPECT_TRUE(dialog.result()) << c.what;
    }
}

TEST_F(DialogWindows, AFailedCheckOfTheInterfaceLibraryClosesTheDialogAsCancelled) {
    struct Case {
        const char* what;
        std::function<void()> misuse;
    };
    const Case cases[] = {
        {"between frames", [] { ImGui::PopStyleVar(); }},
        {"inside a window of a frame",
         [] {
             ImGui::NewFrame();
             ImGui::Begin("misused");
             ImGui::PopStyleVar();
         }},
    };
    int expectedFailures = 0;
    for (const Case& c : cases) {
        {
            FrameWatch watch;
            // The misuse runs on the dialog thread at frame 5. The input box is called directly
            // and must come back empty, as if cancelled, despite its initial "typed".
            watch.atFrame(5, c.misuse);
            EXPECT_EQ(imguiUI::showInputBox("Name", "A name, please", "typed"), "") << c.what;
        }
        int failures = 0;
        // The whole log is counted, so the expected total grows by one per case: 1, then 2.
        for (const std::string& line : sandbox_.logLines())
            if (line.starts_with("[error] The dialog window's interface library failed its check Size > 0 (imgui.h:") &&
                line.ends_with("); the dialog was closed."))
                ++failures;
        EXPECT_EQ(failures, ++expectedFailures) << c.what; // one line each
        // The next dialog gets a window of its own and answers as always.
        FrameWatch watch;
        AsyncDialog<bool> dialog([] { return imguiUI::showYesNoMessage("Again", "Still there?", 0, "Yes", "No"); });
        EXPECT_FALSE(dialogWindow(watch).empty()) << c.what;
        ASSERT_TRUE(press(kKeyReturn));
        EXPECT_TRUE(dialog.result()) << c.what;
    }
}

TEST_F(DialogWindows, TheTopBandDragsTheWindow) {
    FrameWatch watch;
    AsyncDialog<bool> dialog([] { return imguiUI::showYesNoMessage("Move me", "", 0, "Yes", "No"); });
    const std::string window = dialogWindow(watch);
    const std::optional<WindowGeometry> before = windowGeometry(window);
    ASSERT_TRUE(before);
    // Left of the icon, inside the top 110 units: no widget there.
    ASSERT_TRUE(xdotool(
        {"mousemove", "--sync", std::to_string(before->x + 30), std::to_string(before->y + 30), "mousedown", "1"}));
    // The waits let the dialog see each pointer step. The drag is 70 − 30 = 40 across and 55 − 30
    // = 25 down.
    ASSERT_TRUE(watch.waitForMoreFrames(2));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(before->x + 70), std::to_string(before->y + 55)}));
    ASSERT_TRUE(watch.waitForMoreFrames(2));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(watch.waitForMoreFrames(2));
    const std::optional<WindowGeometry> after = windowGeometry(window);
    ASSERT_TRUE(after);
    // The window moves by exactly the pointer's travel.
    EXPECT_EQ(after->x - before->x, 40);
    EXPECT_EQ(after->y - before->y, 25);
    ASSERT_TRUE(press(kKeyEscape));
    // Escape answers the question with no.
    EXPECT_EQ(dialog.result(), false);
}

TEST_F(DialogWindows, ShutdownEndsAnOpenDialogAsIfClosed) {
    FrameWatch watch;
    AsyncDialog<std::string> dialog([] { return imguiUI::showInputBox("Name", "", "kept"); });
    ASSERT_FALSE(dialogWindow(watch).empty());
    // Called from the test thread while the input box is open. It answers "" rather than the
    // initial "kept", and its window disappears.
    imguiUI::shutdown();
    EXPECT_EQ(dialog.result(), "");
    EXPECT_TRUE(shownDialogWindows().empty());
}

TEST_F(DialogWindows, AMissingIconIsReportedAndTheDialogStillShows) {
    // Without the icon file, one warning naming the path is logged, and the dialog still shows and
    // answers Enter with yes.
    std::filesystem::remove(sandbox_.iconPath());
    FrameWatch watch;
    AsyncDialog<bool> dialog([] { return imguiUI::showYesNoMessage("No icon", "", 0, "Yes", "No"); });
    ASSERT_FALSE(dialogWindow(watch).empty());
    EXPECT_EQ(sandbox_.countLogLine("[warning] Failed to load icon for dialog: " + sandbox_.iconPath()), 1);
    ASSERT_TRUE(press(kKeyReturn));
    EXPECT_EQ(dialog.result(), true);
}
