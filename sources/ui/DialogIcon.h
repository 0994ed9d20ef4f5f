#pragma once

#include <string>

namespace PAVO {

/// The dialog icon as an OpenGL texture of the current context, for one
/// dialog. An icon file that cannot be read or decoded logs
/// "Failed to load icon for dialog: " + path at warning level; the dialog is
/// then drawn without icon.
class DialogIcon {
public:
    explicit DialogIcon(const std::string& path);
    ~DialogIcon();
    DialogIcon(const DialogIcon&) = delete;
    DialogIcon& operator=(const DialogIcon&) = delete;

    /// The texture name; 0 when there is no icon.
    unsigned texture() const { return texture_; }

private:
    unsigned texture_ = 0;
};

} // namespace PAVO
