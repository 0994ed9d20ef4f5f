// A second process for the dialog tests.
//   tessaline_ui_probe hold-lock      takes the dialog lock, prints its state and,
//                                     when held, keeps it until killed
//   tessaline_ui_probe ask BUNDLE     asks a yes/no question; exits 1 for yes, 0 otherwise
#include "ui/DialogContent.h"
#include "ui/DialogLock.h"
#include "ui/ImguiUI.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const char* stateName(PAVO::DialogLock::State state) {
    switch (state) {
    case PAVO::DialogLock::State::held:
        return "held";
    case PAVO::DialogLock::State::busy:
        return "busy";
    case PAVO::DialogLock::State::unavailable:
        return "unavailable";
    }
    return "?";
}

int holdLock() {
    const PAVO::DialogLock lock;
    std::printf("%s\n", stateName(lock.state()));
    std::fflush(stdout);
    if (lock.state() != PAVO::DialogLock::State::held) return 2;
    for (;;) pause();
}

int ask(const std::string& bundleFolder) {
    PAVO::imguiUI::start("pavo.tessaline.", bundleFolder, "Tessaline", bundleFolder);
    const bool yes =
        PAVO::imguiUI::showYesNoMessage("Probe", "A second process asks.", PAVO::kDialogIconInfo, "Yes", "No");
    PAVO::imguiUI::shutdown();
    return yes ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold-lock") return holdLock();
    if (mode == "ask" && argc > 2) return ask(argv[2]);
    std::fprintf(stderr, "usage: tessaline_ui_probe hold-lock | ask BUNDLE_FOLDER\n");
    return 2;
}
