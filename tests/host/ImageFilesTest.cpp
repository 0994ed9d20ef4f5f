// The layout tessaline-render writes an image file in.

#include "ImageFiles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using render::FileLayout;
using render::SampleType;

TEST(OutputLayoutTest, FollowsTheSourceAsFarAsTheFileTypeAllows) {
    struct Case {
        const char* path;
        FileLayout source;
        std::optional<SampleType> requested;
        FileLayout expected;
    };
    const FileLayout floatRgba{4, SampleType::Float, 32};
    const FileLayout halfRgb{3, SampleType::Half, 16};
    const FileLayout byteGrey{1, SampleType::Uint8, 8};
    const FileLayout tenBitRgb{3, SampleType::Uint16, 10};
    const FileLayout greyAlpha{2, SampleType::Uint16, 16};
    const std::vector<Case> cases = {
        {"a.exr", floatRgba, {}, {4, SampleType::Float, 32}},
        {"a.exr", halfRgb, {}, {3, SampleType::Half, 16}},
        {"a.EXR", byteGrey, {}, {3, SampleType::Float, 32}},
        {"a.exr", floatRgba, SampleType::Half, {4, SampleType::Half, 16}},
        // The image library writes half samples into a TIFF file as float: the file holds float.
        {"a.tif", halfRgb, {}, {3, SampleType::Float, 32}},
        {"a.tiff", byteGrey, {}, {3, SampleType::Uint8, 8}},
        {"a.tif", tenBitRgb, {}, {3, SampleType::Uint16, 16}},
        {"a.tif", floatRgba, SampleType::Uint16, {4, SampleType::Uint16, 16}},
        {"a.png", floatRgba, {}, {4, SampleType::Uint16, 16}},
        {"a.png", byteGrey, {}, {3, SampleType::Uint8, 8}},
        {"a.png", greyAlpha, {}, {4, SampleType::Uint16, 16}},
        {"a.dpx", floatRgba, {}, {4, SampleType::Uint16, 10}},
        {"a.dpx", tenBitRgb, {}, {3, SampleType::Uint16, 10}},
        {"a.dpx", byteGrey, {}, {3, SampleType::Uint8, 8}},
        {"a.dpx", tenBitRgb, SampleType::Uint16, {3, SampleType::Uint16, 16}},
    };
    for (const auto& c : cases) EXPECT_EQ(render::outputLayout(c.path, c.source, c.requested), c.expected) << c.path;
}

TEST(OutputLayoutTest, RefusesWhatTheFileTypeCannotHold) {
    const std::vector<std::pair<const char*, std::optional<SampleType>>> cases = {
        {"a.exr", SampleType::Uint16}, {"a.png", SampleType::Half}, {"a.png", SampleType::Float},
        {"a.dpx", SampleType::Half},   {"a.tif", SampleType::Half}, {"a.jpg", std::nullopt},
        {"a", std::nullopt},
    };
    for (const auto& [path, requested] : cases)
        EXPECT_THROW(render::outputLayout(path, {}, requested), render::UsageError) << path;
}

TEST(ReadImageTest, MakesRgbaOfEveryChannelCount) {
    testsupport::TempHome home;
    // A tracer image: each component tells where it came from (x + 10 y + 100 c).
    ofxhost::ImageBuffer tracer(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c) tracer.pixel(x, y)[c] = static_cast<float>(x + 10 * y + 100 * c);
    for (int channels = 1; channels <= 4; ++channels) {
        const std::string path = (home.root() / std::to_string(channels)).string() + "-channels.tif";
        render::writeImage(path, tracer, {channels, SampleType::Float, 32}).commit();
        const render::LoadedImage read = render::readImage(path);
        EXPECT_EQ(read.layout, (FileLayout{channels, SampleType::Float, 32}));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const float base = static_cast<float>(x + 10 * y);
                // Grey files hold the red channel as grey; the second of two channels is alpha.
                const float green = channels >= 3 ? base + 100.0f : base;
                const float blue = channels >= 3 ? base + 200.0f : base;
                const float alpha = channels == 4 ? base + 300.0f : channels == 2 ? base + 100.0f : 1.0f;
                const float* p = read.image.pixel(x, y);
                EXPECT_EQ(std::vector<float>(p, p + 4), (std::vector<float>{base, green, blue, alpha}))
                    << channels << " channels at " << x << ", " << y;
            }
        }
    }
}

TEST(WriteImageTest, EveryRowReachesTheFileInItsPlace) {
    testsupport::TempHome home;
    // Taller than the strips the writer hands over at a time, with a remainder.
    constexpr int kWidth = 3, kHeight = 150;
    ofxhost::ImageBuffer tracer(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 4; ++c) tracer.pixel(x, y)[c] = static_cast<float>(x + 10 * y + 10000 * c);
    for (const char* name : {"rows.exr", "rows.tif"}) {
        const std::filesystem::path path = home.root() / name;
        render::writeImage(path, tracer, {4, SampleType::Float, 32}).commit();
        const render::LoadedImage read = render::readImage(path);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const float* p = read.image.pixel(x, y);
                ASSERT_EQ(std::vector<float>(p, p + 4), std::vector<float>(tracer.pixel(x, y), tracer.pixel(x, y) + 4))
                    << name << " at " << x << ", " << y;
            }
    }
}

} // namespace
