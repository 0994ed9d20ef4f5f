#pragma once

#include "ui/DialogContent.h"

#include <cstddef>
#include <string>

namespace PAVO {

/// Size of the input box's text buffer; the text itself holds at most one byte less.
constexpr std::size_t kInputBufferSize = 512;

/// The part of the window at the top that drags the window.
constexpr int kDragBandHeight = 110;

struct WindowSize {
    int width = 0;
    int height = 0;
};

/// The dialog window's size: the content width + 40 wide; 150 high, + 60 with
/// an icon, + 20 for every full 30 bytes of the message, at most 700; then the
/// input box adds 30 and is at least 270 high, and the link and help-mail
/// kinds are at least 310 high.
WindowSize dialogWindowSize(const DialogContent& content, bool withIcon);

/// The initial text of the input box as it fits the buffer: at most 511 bytes,
/// cut before a UTF-8 sequence that would not fit whole.
std::string fitInputText(const std::string& text);

/// Letters, digits and "-._~" kept; every other byte as "%" and two upper-case hex digits.
std::string percentEncode(const std::string& text);

/// The mail link of the help-mail dialog: "mailto:" + address +
/// "?subject=Help%20Request&body=" + the percent-encoded message.
std::string helpMailLink(const std::string& address, const std::string& message);

/// The dialog icon in the bundle: bundle folder + "Contents/Resources/" +
/// identifier prefix + "dialogicn.png". `bundleFolder` ends with the separator.
std::string dialogIconPath(const std::string& bundleFolder, const std::string& identifierPrefix);

} // namespace PAVO
