// The bundle must load on render nodes without any display stack: it may need
// nothing beyond the C library, and it shows the host only its entry points.
#include "ui/ChildProcess.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <set>
#include <sstream>

namespace {

// Path of the Linux x86-64 plugin binary inside the bundle folder, whose root comes from the
// build-time macro TESSALINE_BUNDLE_DIR.
const std::string kBundleBinary = std::string(TESSALINE_BUNDLE_DIR) + "/Contents/Linux-x86-64/Tessaline.ofx";
const std::string kBundleIcon = std::string(TESSALINE_BUNDLE_DIR) + "/Contents/Resources/pavo.tessaline.dialogicn.png";

// For each occurrence of `marker`, takes the text between the next `open` character and the
// `close` after it. For example, the readelf line "(NEEDED) Shared library: [libc.so.6]" yields
// "libc.so.6". The set drops repeats, and each search resumes one past the previous marker.
std::set<std::string> wordsAfter(const std::string& text, const std::string& marker, char open, char close) {
    std::set<std::string> words;
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const auto start = text.find(open, at) + 1;
        words.insert(text.substr(start, text.find(close, start) - start));
    }
    return words;
}

} // namespace

TEST(BundleLinks, NeedsOnlyTheCLibrary) {
    if (TESSALINE_SANITIZED)
        GTEST_SKIP() << "sanitizer builds link the bundle to the shared C++ and sanitizer runtimes";
    const PAVO::ProgramRun run = PAVO::runProgram({"readelf", "--dynamic", kBundleBinary});
    ASSERT_TRUE(run.succeeded);
    const std::set<std::string> needed = wordsAfter(run.output, "(NEEDED)", '[', ']');
    // The C library, its maths library and the dynamic loader. Any other NEEDED entry fails and is
    // printed by name.
    const std::set<std::string> allowed{"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"};
    for (const std::string& library : needed) EXPECT_TRUE(allowed.count(library)) << library;
}

TEST(BundleLinks, ExportsOnlyTheEntryPoints) {
    const PAVO::ProgramRun run = PAVO::runProgram({"nm", "--dynamic", "--defined-only", kBundleBinary});
    ASSERT_TRUE(run.succeeded);
    std::set<std::string> exported;
    std::istringstream lines(run.output);
    // nm prints one "address kind name" line per defined dynamic symbol, and three words are read
    // per line. The exact set comparison below fails on an extra export as well as on a missing
    // one.
    for (std::string address, kind, name; lines >> address >> kind >> name;) exported.insert(name);
    EXPECT_EQ(exported, (std::set<std::string>{"NvOptimusEnablementCuda", "OfxGetNumberOfPlugins", "OfxGetPlugin"}));
}

TEST(BundleResources, CarryTheDialogIconAtItsDrawnSize) {
    int width = 0, height = 0, channels = 0;
    // stbi_info reads only the image header and returns 1 for a readable file. `channels` is the
    // file's own count, and 4 means RGBA.
    ASSERT_EQ(stbi_info(kBundleIcon.c_str(), &width, &height, &channels), 1) << kBundleIcon;
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(channels, 4);
}
