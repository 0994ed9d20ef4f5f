// The layout tessaline-render writes an image file in.

#include "ImageFiles.h"

#include <gtest/gtest.h>

namespace {

using render::FileLayout;
using render::SampleType;

TEST(OutputLayoutTest, FollowsTheSourceAsFarAsTheFileTypeAllows)
{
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
        {"a.tif", halfRgb, {}, {3, SampleType::Half, 16}},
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
    for (const auto& c : cases)
        EXPECT_EQ(render::outputLayout(c.path, c.source, c.requested), c.expected) << c.path;
}

TEST(OutputLayoutTest, RefusesWhatTheFileTypeCannotHold)
{
    const std::vector<std::pair<const char*, std::optional<SampleType>>> cases = {
        {"a.exr", SampleType::Uint16}, {"a.png", SampleType::Half}, {"a.png", SampleType::Float},
        {"a.dpx", SampleType::Half},   {"a.jpg", std::nullopt},     {"a", std::nullopt},
    };
    for (const auto& [path, requested] : cases)
        EXPECT_THROW(render::outputLayout(path, {}, requested), render::UsageError) << path;
}

} // namespace
