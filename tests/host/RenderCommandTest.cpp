// tessaline-render run in-process against the fixture bundle: describe,
// renders through image files, and the failures that must write nothing.

#include "ImageFiles.h"
#include "RenderCommand.h"
#include "TestChart.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

class RenderCommandTest : public ::testing::Test {
protected:
    RenderCommandTest() { fs::create_directory(folder_); }

    int run(Arguments arguments)
    {
        arguments.insert(arguments.begin(), {"--bundle", TESSALINE_FIXTURE_BUNDLE});
        out_.str("");
        err_.str("");
        return render::run(arguments, out_, err_);
    }
    std::string file(const char* name) const { return (folder_ / name).string(); }
    std::size_t filesInFolder() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    testsupport::TempHome home_;
    const fs::path folder_ = home_.root() / "images";
    std::ostringstream out_;
    std::ostringstream err_;
};

/// Counts pixels whose colour differs from the chart's scaled by `gain` (alpha kept).
int pixelsDifferingFromChart(const ofxhost::ImageBuffer& image, float gain)
{
    const ofxhost::ImageBuffer chart = render::makeTestChart();
    int differing = 0;
    for (int y = 0; y < chart.height(); ++y) {
        for (int x = 0; x < chart.width(); ++x) {
            const float* expected = chart.pixel(x, y);
            const float* actual = image.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                const float value = c == 3 ? expected[c] : expected[c] * gain;
                if (std::abs(actual[c] - value) > 1e-6f * std::max(1.0f, value)) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

TEST_F(RenderCommandTest, DescribePrintsJson)
{
    ASSERT_EQ(run({"--describe"}), 0) << err_.str();
    const std::string json = out_.str();
    EXPECT_NE(json.find("\"identifier\": \"test.fixture\""), std::string::npos);
    EXPECT_NE(json.find("\"name\": \"look\",\n      \"kind\": \"stringChoice\""), std::string::npos);
}

TEST_F(RenderCommandTest, RendersThroughImageFiles)
{
    ASSERT_EQ(run({"--set", "gain=2", "--set", "mode=C", "--set", "flag=false", "--before-after", file("ba.png"),
                   "builtin:chart", file("chart.exr")}),
              0)
        << err_.str();
    EXPECT_NE(err_.str().find("render: kOfxStatOK (CUDA path, 1920x1080)"), std::string::npos) << err_.str();
    EXPECT_EQ(pixelsDifferingFromChart(render::readImage(file("chart.exr")), 2.0f), 0);
    const ofxhost::ImageBuffer sideBySide = render::readImage(file("ba.png"));
    EXPECT_EQ(sideBySide.width(), 3840);
    EXPECT_EQ(sideBySide.height(), 1080);

    ASSERT_EQ(run({"--filmlight", "--vram", "1000", "--cpu-host", "--thumbnail", "--time", "2", "--render-scale",
                   "0.5", file("chart.exr"), file("again.tif")}),
              0)
        << err_.str();
    EXPECT_NE(err_.str().find("render: kOfxStatOK (CPU path, 1920x1080)"), std::string::npos) << err_.str();
    EXPECT_EQ(pixelsDifferingFromChart(render::readImage(file("again.tif")), 3.0f), 0);
    EXPECT_EQ(filesInFolder(), 3u);
}

TEST_F(RenderCommandTest, FailuresWriteNothing)
{
    struct Case {
        Arguments arguments;
        int exitStatus;
    };
    const std::string out = file("out.exr");
    const std::vector<Case> cases = {
        {{"--set", "nothere=1", "builtin:chart", out}, 1},
        {{"--set", "gain=abc", "builtin:chart", out}, 1},
        {{"--set", "gain=9", "builtin:chart", out}, 1},
        {{"--set", "flag=yes", "builtin:chart", out}, 1},
        {{"--set", "mode=D", "builtin:chart", out}, 1},
        {{file("missing.exr"), out}, 1},
        {{"builtin:chart", file("no/such/folder/out.exr")}, 1},
        {{"builtin:chart", file("out.jpg")}, 1},
        {{"--before-after", file("ba.jpg"), "builtin:chart", out}, 1},
        {{"--vram", "100", "builtin:chart", out}, 2},
        {{"--frobnicate", "builtin:chart", out}, 2},
        {{"builtin:chart"}, 2},
    };
    const std::size_t before = filesInFolder();
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.arguments), c.exitStatus) << c.arguments.front();
        EXPECT_NE(err_.str().find("tessaline-render: "), std::string::npos) << c.arguments.front();
        EXPECT_EQ(filesInFolder(), before) << c.arguments.front();
    }
}

} // namespace
