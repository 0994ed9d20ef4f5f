#pragma once

#include "ui/DialogContent.h"
#include "ui/DialogLayout.h"

#include <array>
#include <optional>
#include <string>

namespace PAVO {

/// The Enter and Escape presses that arrived since the previous frame.
struct DialogKeys {
    bool enter = false;
    bool escape = false;
};

/// Applies the dialog look (the library's dark scheme with our spacing,
/// rounding and colours) to the current interface context.
void applyDialogLook();

/// The clear colour behind the interface.
constexpr float kDialogClearColour[4] = {0.15f, 0.15f, 0.15f, 1.0f};

/// Draws the content of one dialog, frame by frame, in the current interface context.
class DialogFrame {
public:
    /// `iconTexture` 0 draws no icon; `supportMailAddress` is the help-mail kind's address.
    DialogFrame(const DialogContent& content, unsigned iconTexture, std::string supportMailAddress);

    /// Draws one frame. While `live` is false (the first frames) buttons,
    /// keys and links do nothing. Returns the answer once the dialog ends.
    std::optional<DialogAnswer> draw(bool live, DialogKeys keys);

private:
    void drawIcon() const;
    void drawTexts() const;
    void drawLinkLine(const std::string& shown, const std::string& target, bool live) const;
    /// Draws the text field; returns true when Enter was pressed in it.
    bool drawInputField(DialogKeys keys);
    std::optional<DialogAnswer> drawButtons(bool live, DialogKeys keys, bool enterInField);

    const DialogContent& content_;
    unsigned iconTexture_;
    std::string supportMailAddress_;
    std::array<char, kInputBufferSize> input_{};
    bool firstFrame_ = true;
    bool inputWasActive_ = false;
};

} // namespace PAVO
