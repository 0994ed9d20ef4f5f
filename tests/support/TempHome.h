#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

/// A fresh temporary folder that HOME and XDG_DATA_HOME point into while the
/// object lives. The folder and everything in it are removed afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    /// `$XDG_DATA_HOME/PAVO/`, the maker folder the plug-in derives from it.
    std::filesystem::path makerFolder() const { return root_ / "data" / "PAVO"; }

private:
    std::filesystem::path root_;
    std::string oldHome_, oldXdg_;
    bool hadHome_ = false, hadXdg_ = false;
};

} // namespace testsupport
