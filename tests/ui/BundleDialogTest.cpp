// The dialogs of the shipped bundle, loaded through our host as a real host
// loads it: the factory starts the dialog system and shows GPU errors through it.
#include "plugin/PluginFixture.h"
#include "ui/DesktopDriver.h"
#include "ui/UiTestSupport.h"

#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;
using uitest::ScopedEnv;

class BundleDialogs : public plugintest::PluginTest {
protected:
    void SetUp() override {
        loadOrFail();
        instance = &host->createInstance();
        // Frames above 16K pass through with an error message.
        instance->setSourceImage(tracer(16385, 2));
        request.path = ofxhost::RenderPath::Cuda;
    }

    size_t count(const std::string& line) const {
        const std::string log = logText();
        size_t n = 0;
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }

    static constexpr const char* kMessageLine =
        "[error] TESSALINE: Tessaline cannot render images with dimensions above 16K.\n";

    ScopedEnv runtime_{"XDG_RUNTIME_DIR", home.root().string()};
    ofxhost::Instance* instance = nullptr;
    ofxhost::RenderRequest request;
};

class BundleDialogsWithoutDisplay : public BundleDialogs {
protected:
    ScopedEnv display_{"DISPLAY", std::nullopt};
    ScopedEnv wayland_{"WAYLAND_DISPLAY", std::nullopt};
};

class BundleDialogsOnADisplay : public BundleDialogs {
protected:
    // The bundle is unloaded, and its window closed, while the server still runs.
    void TearDown() override { host.reset(); }

    uitest::XvfbDisplay display_;
};

// A picture of the one dialog window once it shows its first frame, when the
// error badge (1.0, 0.3, 0.3) is drawn over the icon's lower right.
std::optional<uitest::Screenshot> drawnDialog() {
    std::optional<uitest::Screenshot> shot;
    uitest::waitUntil([&] {
        const std::vector<std::string> windows = uitest::shownDialogWindows();
        shot = windows.size() == 1 ? uitest::Screenshot::ofWindow(windows.front()) : std::nullopt;
        return shot && shot->at(186 + 36 - 9, 15 + 36).near({255, 77, 77});
    });
    return shot;
}

} // namespace

TEST_F(BundleDialogsWithoutDisplay, TheErrorMessageGoesToTheLogAndTheRenderGoesOn) {
    EXPECT_EQ(instance->render(request).status, kOfxStatOK);
    EXPECT_EQ(count("[error] No display for the dialog window: DISPLAY and WAYLAND_DISPLAY are unset.\n"), 1U);
    EXPECT_EQ(count(kMessageLine), 1U);
}

TEST_F(BundleDialogsOnADisplay, TheErrorMessageShowsInTheDialogWindowWithTheBundleIcon) {
    std::future<OfxStatus> render = std::async(std::launch::async, [&] { return instance->render(request).status; });
    const std::optional<uitest::Screenshot> shot = drawnDialog();
    EXPECT_TRUE(shot) << "no dialog with the error badge";
    if (shot) {
        // The icon, 48 x 48 at (186, 15), covers most of its square (the
        // shipped tile has rounded corners); the window behind is (0.10, 0.10, 0.12).
        int covered = 0;
        for (int y = 15; y < 15 + 48; ++y)
            for (int x = 186; x < 186 + 48; ++x) covered += shot->at(x, y).near({26, 26, 31}) ? 0 : 1;
        EXPECT_GT(covered, 48 * 48 * 3 / 4);
    }
    // The first frames ignore keys: Escape is pressed until the dialog has gone.
    EXPECT_TRUE(uitest::waitUntil([&] {
        uitest::xdotool({"key", "Escape"});
        return render.wait_for(100ms) == std::future_status::ready;
    }));
    EXPECT_EQ(render.get(), kOfxStatOK);
    EXPECT_EQ(count("[info] GLFW + OpenGL dialog window created.\n"), 1U);
    EXPECT_EQ(count("Failed to load icon for dialog"), 0U);
    EXPECT_EQ(count(kMessageLine), 0U) << "shown, so not logged as unshown";
}
