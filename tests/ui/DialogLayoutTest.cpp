/*
 * Table tests of the dialog layout helpers, which need no display. They cover window size from
 * kind, message length, icon and width; trimming input text to 511 bytes without splitting a UTF-8
 * character; percent-encoding; the help-mail link; and the icon path inside the bundle.
 */
#include "ui/DialogLayout.h"

#include <gtest/gtest.h>

using namespace PAVO;

namespace {

// The message is `messageBytes` copies of 'm', so only its length affects the layout.
DialogContent contentOf(DialogKind kind, std::size_t messageBytes, int width = kDefaultDialogWidth) {
    DialogContent content;
    content.kind = kind;
    content.message.assign(messageBytes, 'm');
    content.width = width;
    return content;
}

struct SizeCase {
    const char* what;
    DialogKind kind;
    std::size_t messageBytes;
    bool withIcon;
    int width;
    WindowSize expected;
};

} // namespace

TEST(DialogLayout, WindowSizeFollowsKindMessageAndIcon) {
    // Heights: 150, + 60 with an icon, + 20 per full 30 bytes, capped at 700;
    // the input box adds 30 and is at least 270; link kinds are at least 310.
    const SizeCase cases[] = {
        {"95 bytes: three full lines", DialogKind::info, 95, true, 380, {420, 150 + 60 + 3 * 20}},
        {"29 bytes: no full line", DialogKind::yesNo, 29, true, 380, {420, 210}},
        {"no icon", DialogKind::info, 30, false, 380, {420, 170}},
        {"2000 bytes: capped", DialogKind::info, 2000, true, 380, {420, 700}},
        {"input below its minimum", DialogKind::input, 0, true, 380, {420, 270}},
        {"input adds 30", DialogKind::input, 90, true, 380, {420, 210 + 60 + 30}},
        {"input may pass the cap", DialogKind::input, 2000, true, 380, {420, 730}},
        {"link at its minimum", DialogKind::withLink, 10, true, 500, {540, 310}},
        {"help mail above its minimum", DialogKind::withHelpMail, 300, true, 380, {420, 410}},
    };
    // Each expected width is c.width + 40 (380 gives 420, 500 gives 540). Worked examples: help
    // mail with 300 bytes gives 150 + 60 + 10 × 20 = 410, above its 310 floor. A 2000-byte input
    // is capped at 700 and then gains its 30, giving 730.
    for (const SizeCase& c : cases) {
        const WindowSize size = dialogWindowSize(contentOf(c.kind, c.messageBytes, c.width), c.withIcon);
        EXPECT_EQ(size.width, c.expected.width) << c.what;
        EXPECT_EQ(size.height, c.expected.height) << c.what;
    }
}

TEST(DialogLayout, InputTextKeepsAtMost511Bytes) {
    // Tests both sides of the limit: 600 bytes are cut to 511, and exactly 511 are kept whole.
    EXPECT_EQ(fitInputText(std::string(600, 'a')), std::string(511, 'a'));
    EXPECT_EQ(fitInputText(std::string(511, 'a')), std::string(511, 'a'));
    EXPECT_EQ(fitInputText("short"), "short");
    // "é" is two bytes (C3 A9); one byte of it would not fit, so neither is kept.
    const std::string accented = std::string(510, 'a') + "\xC3\xA9";
    EXPECT_EQ(fitInputText(accented), std::string(510, 'a'));
}

TEST(DialogLayout, PercentEncodingKeepsOnlyUnreservedCharacters) {
    // Letters, digits and - _ . ~ pass through. Every other byte becomes %XX in upper-case hex, so
    // a two-byte UTF-8 character becomes two escapes.
    EXPECT_EQ(percentEncode("A & B"), "A%20%26%20B");
    EXPECT_EQ(percentEncode("az-AZ_09.~"), "az-AZ_09.~");
    EXPECT_EQ(percentEncode("a/b?c=d\n"), "a%2Fb%3Fc%3Dd%0A");
    EXPECT_EQ(percentEncode("\xC3\xA9"), "%C3%A9");
}

TEST(DialogLayout, HelpMailLinkCarriesSubjectAndEncodedBody) {
    // The subject is fixed, and only the body is percent-encoded.
    EXPECT_EQ(helpMailLink("help@example.org", "A & B"),
              "mailto:help@example.org?subject=Help%20Request&body=A%20%26%20B");
}

TEST(DialogLayout, IconPathIsInTheBundleResources) {
    // The icon file is the bundle root, then Contents/Resources/, then the prefix, then
    // "dialogicn.png". The root's trailing slash is not doubled.
    EXPECT_EQ(dialogIconPath("/usr/OFX/Plugins/Tessaline.ofx.bundle/", "pavo.tessaline."),
              "/usr/OFX/Plugins/Tessaline.ofx.bundle/Contents/Resources/pavo.tessaline.dialogicn.png");
}
