#include "support/TempHome.h"

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace {
void remember(const char* name, std::string& value, bool& had) {
    const char* current = std::getenv(name);
    had = current != nullptr;
    if (had) value = current;
}
void restore(const char* name, const std::string& value, bool had) {
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}
} // namespace

TempHome::TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "data");
    remember("HOME", oldHome_, hadHome_);
    remember("XDG_DATA_HOME", oldXdg_, hadXdg_);
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
}

TempHome::~TempHome() {
    restore("HOME", oldHome_, hadHome_);
    restore("XDG_DATA_HOME", oldXdg_, hadXdg_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

} // namespace testsupport
