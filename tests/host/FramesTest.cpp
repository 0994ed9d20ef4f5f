// Frame ranges, frame number patterns and frame lists of tessaline-render.

#include "Frames.h"
#include "CommandLine.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using render::FramePattern;
using render::FrameRange;
using Frames = std::vector<int>;

Frames framesOf(const FrameRange& range) {
    Frames frames;
    for (std::size_t i = 0; i < range.count(); ++i) frames.push_back(range.at(i));
    return frames;
}

TEST(FrameRangeTest, ReadsRangesWithSteps) {
    const std::vector<std::pair<const char*, Frames>> cases = {
        {"7", {7}},        {"1-4", {1, 2, 3, 4}},        {"1001-1010x3", {1001, 1004, 1007, 1010}},
        {"1-6x4", {1, 5}}, {"-3-1", {-3, -2, -1, 0, 1}}, {"-6--2x2", {-6, -4, -2}},
    };
    for (const auto& [text, frames] : cases) EXPECT_EQ(framesOf(render::parseFrameRange(text)), frames) << text;
}

TEST(FrameRangeTest, WorksOutFramesOfLongRangesOneByOne) {
    // The whole int range with a step that keeps it within one run:
    // 4294967295 / 5000 = 858993.459, so 858993 steps after the first frame.
    const FrameRange range = render::parseFrameRange("-2147483648-2147483647x5000");
    EXPECT_EQ(range.count(), 858994u);
    EXPECT_EQ(range.at(0), -2147483648);
    EXPECT_EQ(range.at(858993), 2147481352);
    EXPECT_EQ(render::parseFrameRange("1-1000000").count(), 1000000u);
}

TEST(FrameRangeTest, RefusesMalformedRanges) {
    for (const char* text : {"", "a", "1-", "1-b", "1-5x", "1-5x0", "1-5x-1", "5-1", "1..5", "1-5,7", "1-5x2y",
                             // More frames than one run renders, and numbers beyond int.
                             "1-1000001", "1-2000000000", "-2147483648-2147483647", "1-9999999999"})
        EXPECT_THROW(render::parseFrameRange(text), render::UsageError) << text;
}

TEST(FramePatternTest, FillsInFrameNumbers) {
    struct Case {
        const char* pattern;
        int frame;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"shot.####.exr", 7, "shot.0007.exr"},
        {"shot.####.exr", 12345, "shot.12345.exr"},
        {"shot.#.exr", 42, "shot.42.exr"},
        {"shot.%04d.exr", 12, "shot.0012.exr"},
        {"shot_%d.dpx", 5, "shot_5.dpx"},
        {"shot.%06d.exr", 1001, "shot.001001.exr"},
        {"shot.####.exr", -7, "shot.-007.exr"},
        {"/plates/a b/shot.####.tif", 1, "/plates/a b/shot.0001.tif"},
        // The first placeholder counts, a folder's too.
        {"%06d/a.####.exr", 12, "000012/a.####.exr"},
    };
    for (const auto& c : cases) {
        const auto pattern = FramePattern::find(c.pattern);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->path(c.frame), c.path) << c.pattern;
    }
}

TEST(FramePatternTest, RefusesPaddingBeyondSixteenDigits) {
    const std::string seventeen(17, '#');
    EXPECT_EQ(FramePattern::find("a." + std::string(16, '#') + ".exr")->path(7), "a.0000000000000007.exr");
    EXPECT_EQ(FramePattern::find("a.%016d.exr")->path(-7), "a.-000000000000007.exr");
    for (const std::string& name : {"a." + seventeen + ".exr", "a." + std::string(40, '#') + ".exr",
                                    std::string("a.%017d.exr"), std::string("a.%099999999999999999999d.exr")})
        EXPECT_THROW(FramePattern::find(name), render::UsageError) << name;
}

TEST(FramePatternTest, PlainNamesHaveNoPattern) {
    for (const char* name :
         {"shot.0001.exr", "50%.exr", "a%4d.exr", "a%0d.exr", "a.%00d.exr", "a.%s.exr", "builtin:chart", ""})
        EXPECT_FALSE(FramePattern::find(name)) << name;
}

TEST(FrameRangeTest, WritesItselfAsFramesTakesIt) {
    for (const char* text : {"7-7", "1-4", "1001-1010x3", "-6--2x2"})
        EXPECT_EQ(render::parseFrameRange(text).text(), text);
}

TEST(FramePatternTest, FindsTheFrameOfAFileName) {
    struct Case {
        const char* pattern;
        const char* name;
        std::optional<int> frame;
    };
    const std::vector<Case> cases = {
        {"shot.####.exr", "shot.0007.exr", 7},
        {"shot.####.exr", "shot.12345.exr", 12345},
        {"shot.####.exr", "shot.-007.exr", -7},
        {"shot.%d.exr", "shot.7.exr", 7},
        {"dir/shot.#.exr", "dir/shot.1001.exr", 1001},
        // Another padding, another name, no number, more than a number.
        {"shot.####.exr", "shot.7.exr", std::nullopt},
        {"shot.%d.exr", "shot.007.exr", std::nullopt},
        {"shot.####.exr", "shot.0007.exr.bak", std::nullopt},
        {"shot.####.exr", "take.0007.exr", std::nullopt},
        {"shot.####.exr", "shot..exr", std::nullopt},
        {"shot.####.exr", "shot.00a7.exr", std::nullopt},
        {"shot.####.exr", "shot.+007.exr", std::nullopt},
        {"shot.####.exr", "shot.99999999999.exr", std::nullopt},
        {"dir/shot.#.exr", "shot.1001.exr", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FramePattern::find(c.pattern)->frameOf(c.name), c.frame) << c.pattern << " " << c.name;
}

TEST(FrameFilesTest, FindsTheFramesThatHaveFiles) {
    testsupport::TempHome home;
    const std::filesystem::path folder = home.root() / "plates";
    std::filesystem::create_directory(folder);
    for (const char* name : {"a.0002.exr", "a.0004.exr", "a.0005.exr", "a.0010.exr", "still.exr",
                             // Not frames of a.####.exr.
                             "a.7.exr", "a.0003.exr.bak", "b.0003.exr"})
        std::ofstream(folder / name) << "x";
    const std::string pattern = (folder / "a.####.exr").string();
    const render::FrameFiles files = render::findFrameFiles(pattern, render::parseFrameRange("1-6"));
    EXPECT_EQ(files.found, (Frames{2, 4, 5}));
    EXPECT_EQ(files.missing, (Frames{1, 3, 6}));
    const render::FrameFiles stepped = render::findFrameFiles(pattern, render::parseFrameRange("1-5x2"));
    EXPECT_EQ(stepped.found, (Frames{5}));
    EXPECT_EQ(stepped.missing, (Frames{1, 3}));
    // A single file serves every frame, or none.
    EXPECT_EQ(render::findFrameFiles((folder / "still.exr").string(), render::parseFrameRange("1-3")).found,
              (Frames{1, 2, 3}));
    EXPECT_EQ(render::findFrameFiles((folder / "gone.exr").string(), render::parseFrameRange("1-3")).missing,
              (Frames{1, 2, 3}));

    EXPECT_EQ(render::framesInFolder(pattern), (Frames{2, 4, 5, 10}));
    EXPECT_EQ(render::framesInFolder((folder / "a.%d.exr").string()), (Frames{7}));
    EXPECT_EQ(render::framesInFolder((home.root() / "none" / "a.####.exr").string()), Frames{});
    EXPECT_THROW(render::framesInFolder((home.root() / "v####" / "a.exr").string()), render::UsageError);
}

TEST(FrameListTest, JoinsRunsOfFrames) {
    EXPECT_EQ(render::frameList({3}), "3");
    EXPECT_EQ(render::frameList({3, 7, 8, 9, 12}), "3, 7-9, 12");
    EXPECT_EQ(render::frameList({1, 3, 5}), "1, 3, 5");
    EXPECT_EQ(render::frameList({-2, -1, 0}), "-2-0");
    using Run = render::FrameRun;
    EXPECT_EQ(render::frameRuns({3, 7, 8, 9, 12}), (std::vector<Run>{{3, 3}, {7, 9}, {12, 12}}));
    EXPECT_EQ(render::frameRuns({2147483646, 2147483647}), (std::vector<Run>{{2147483646, 2147483647}}));
    EXPECT_EQ(render::frameRuns({}), std::vector<Run>{});
}

} // namespace
