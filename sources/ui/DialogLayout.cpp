/*
 * Computes the dialog window size, fits the initial input text into its buffer, and builds mail
 * links and the icon path from plain strings.
 */
#include "ui/DialogLayout.h"

#include <algorithm>

namespace PAVO {

namespace {
constexpr int kBaseHeight = 150;
constexpr int kIconHeight = 60;
constexpr int kLineHeight = 20;
constexpr std::size_t kBytesPerLine = 30;
constexpr int kMaxHeight = 700;
constexpr int kInputExtra = 30;
constexpr int kInputMinHeight = 270;
constexpr int kLinkMinHeight = 310;
constexpr int kSideMargins = 40;

bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }
} // namespace

WindowSize dialogWindowSize(const DialogContent& content, bool withIcon) {
    const auto messageLines =
        static_cast<int>(std::min<std::size_t>(content.message.size() / kBytesPerLine, kMaxHeight));
    int height = std::min(kBaseHeight + (withIcon ? kIconHeight : 0) + kLineHeight * messageLines, kMaxHeight);
    switch (content.kind) {
    case DialogKind::input:
        height = std::max(height + kInputExtra, kInputMinHeight);
        break;
    case DialogKind::withLink:
    case DialogKind::withHelpMail:
        height = std::max(height, kLinkMinHeight);
        break;
    case DialogKind::info:
    case DialogKind::yesNo:
        break;
    }
    return {content.width + kSideMargins, height};
}

std::string fitInputText(const std::string& text) {
    std::size_t length = std::min(text.size(), kInputBufferSize - 1);
    // Cutting inside a multi-byte character would leave invalid UTF-8 in the field.
    if (length < text.size())
        while (length > 0 && isContinuationByte(static_cast<unsigned char>(text[length]))) --length;
    return text.substr(0, length);
}

std::string percentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (kept) {
            encoded += c;
        } else {
            encoded += '%';
            // Example: a space (32) gives 32 >> 4 = 2 and 32 & 15 = 0, so it becomes "%20".
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string helpMailLink(const std::string& address, const std::string& message) {
    // Only the body is encoded; the address is inserted as given.
    return "mailto:" + address + "?subject=Help%20Request&body=" + percentEncode(message);
}

std::string dialogIconPath(const std::string& bundleFolder, const std::string& identifierPrefix) {
    return bundleFolder + "Contents/Resources/" + identifierPrefix + "dialogicn.png";
}

} // namespace PAVO
