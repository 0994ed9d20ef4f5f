// tessaline-render run in-process against the fixture bundle: describe and the
// parameter table, renders of single frames and sequences through image files,
// progress, and the failures that must leave nothing behind.

#include "ImageFiles.h"
#include "RenderRunTest.h"
#include "TestChart.h"

#include <cmath>
#include <regex>

namespace {

namespace fs = std::filesystem;
using rendertest::Arguments;
using rendertest::bytesOf;
using rendertest::Strings;

// A small chart keeps the renders quick.
const std::string kChart = "builtin:chart:64x36";

class RenderCommandTest : public rendertest::RenderRunTest {
protected:
    RenderCommandTest() : RenderRunTest(TESSALINE_FIXTURE_BUNDLE) {}

    /// Writes an image file of the small chart in the given layout.
    void writeChart(const std::string& name, const render::FileLayout& layout) {
        render::writeImage(file(name), render::makeTestChart(64, 36), layout).commit();
    }
};

/// Counts pixels whose colour differs from the chart's (of the image's size) times `gain` plus `offset` (alpha kept).
int pixelsDifferingFromChart(const ofxhost::ImageBuffer& image, float gain, float offset = 0.0f) {
    const ofxhost::ImageBuffer chart = render::makeTestChart(image.width(), image.height());
    int differing = 0;
    for (int y = 0; y < chart.height(); ++y) {
        for (int x = 0; x < chart.width(); ++x) {
            const float* expected = chart.pixel(x, y);
            const float* actual = image.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                const float value = c == 3 ? expected[c] : expected[c] * gain + offset;
                if (std::abs(actual[c] - value) > 1e-6f * std::max(1.0f, value)) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

TEST_F(RenderCommandTest, DescribePrintsJson) {
    ASSERT_EQ(run({"--describe"}), 0) << err_.str();
    const std::string json = out_.str();
    EXPECT_NE(json.find("\"identifier\": \"test.fixture\""), std::string::npos);
    EXPECT_NE(json.find("\"name\": \"look\",\n      \"kind\": \"stringChoice\""), std::string::npos);
}

TEST_F(RenderCommandTest, ListsParametersAsATable) {
    ASSERT_EQ(run({"--list-params"}), 0) << err_.str();
    // Columns are padded to the widest cell; compare rows with the padding made visible.
    Strings rows;
    std::istringstream table(out_.str());
    for (std::string line; std::getline(table, line);)
        rows.push_back(std::regex_replace(line, std::regex("  +"), " | "));
    const Strings expected = {
        "NAME | KIND | DEFAULT | RANGE | LABEL: HINT",
        "gain | double | 1.5 | 0 .. 4 | Gain",
        "count | integer | 3 | -10 .. 10",
        "flag | boolean | true",
        "label | string | abc",
        // A choice's options follow its line, one a line.
        "mode | choice | 1 | [3 choices:]",
        " | 0 | A",
        " | 1 | B",
        " | 2 | C",
        // The instance holds the option the plug-in adds when it creates one.
        "look | stringChoice | cool | [3 choices:]",
        " | warm | Warm",
        " | cool | Cool",
        " | neutral | Neutral",
        "recurse | integer",
        "leaveOpen | boolean",
        "setInRender | boolean",
        "undoInRender | boolean",
        "addTime | boolean",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(RenderCommandTest, HelpShowsExamples) {
    ASSERT_EQ(run({"--help"}), 0);
    for (const char* text : {"--frames", "--format", "--list-params", "--quiet", "Examples", "Exit status"})
        EXPECT_NE(out_.str().find(text), std::string::npos) << text;
}

TEST_F(RenderCommandTest, RendersThroughImageFiles) {
    ASSERT_EQ(run({"--set", "gain=2", "--set", "mode=C", "--set", "flag=false", "--before-after", file("ba.png"),
                   "builtin:chart", file("chart.exr")}),
              0)
        << err_.str();
    EXPECT_NE(err_.str().find("render: kOfxStatOK (GPU path on the CPU runtime, 1920x1080)"), std::string::npos)
        << err_.str();
    EXPECT_EQ(pixelsDifferingFromChart(render::readImage(file("chart.exr")).image, 2.0f), 0);
    const ofxhost::ImageBuffer sideBySide = render::readImage(file("ba.png")).image;
    EXPECT_EQ(sideBySide.width(), 3840);
    EXPECT_EQ(sideBySide.height(), 1080);

    // At render scale 0.5 the source arrives at half size, as from a host's proxy.
    ASSERT_EQ(run({"--filmlight", "--vram", "1000", "--cpu-host", "--thumbnail", "--time", "2", "--render-scale", "0.5",
                   file("chart.exr"), file("made/for/it/again.tif")}),
              0)
        << err_.str();
    EXPECT_NE(err_.str().find("render: kOfxStatOK (CPU path, 960x540)"), std::string::npos) << err_.str();
    const ofxhost::ImageBuffer reduced = render::readImage(file("made/for/it/again.tif")).image;
    ASSERT_EQ(reduced.width(), 960);
    ASSERT_EQ(reduced.height(), 540);
    const ofxhost::ImageBuffer chart = render::makeTestChart(1920, 1080);
    for (int y = 0; y < 540; y += 7)
        for (int x = 0; x < 960; x += 5)
            for (int c = 0; c < 3; ++c) {
                const float quad = chart.pixel(2 * x, 2 * y)[c] + chart.pixel(2 * x + 1, 2 * y)[c] +
                                   chart.pixel(2 * x, 2 * y + 1)[c] + chart.pixel(2 * x + 1, 2 * y + 1)[c];
                ASSERT_NEAR(reduced.pixel(x, y)[c], 3.f * quad / 4.f, 1e-5f) << x << "," << y;
            }
    EXPECT_EQ(contents(), (Strings{"ba.png", "chart.exr", "made", "made/for", "made/for/it", "made/for/it/again.tif"}));
}

TEST_F(RenderCommandTest, ActsAsAnOpenFx14Host) {
    // Such a host has no string choices (the fixture's "look" is refused) and no CUDA.
    ASSERT_EQ(run({"--host", "ofx14", "--list-params"}), 0) << err_.str();
    EXPECT_EQ(out_.str().find("look"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("mode"), std::string::npos) << out_.str();
    ASSERT_EQ(run({"--host", "ofx14", "--set", "gain=2", kChart, file("chart.exr")}), 0) << err_.str();
    EXPECT_NE(err_.str().find("(CPU path, 64x36)"), std::string::npos) << err_.str();
    EXPECT_EQ(pixelsDifferingFromChart(render::readImage(file("chart.exr")).image, 2.0f), 0);
    EXPECT_EQ(run({"--host", "ofx13", kChart, file("other.exr")}), 2);
    EXPECT_NE(err_.str().find("--host expects ofx14 or ofx15"), std::string::npos) << err_.str();
}

TEST_F(RenderCommandTest, HostProfilesChooseHowTheHostPresentsItself) {
    struct Case {
        Arguments arguments;
        const char* path;
        const char* note; // on standard error, --quiet or not
    };
    const char* gpu = "(GPU path on the CPU runtime, 64x36)";
    const char* cpu = "(CPU path, 64x36)";
    const std::vector<Case> cases = {
        {{"--host-profile", "ofx15"}, gpu, nullptr},
        {{"--host-profile", "ofx14"}, cpu, nullptr},
        {{"--host-profile", "cpu"}, cpu, nullptr},
        {{"--host-profile", "filmlight", "--vram", "512m"}, gpu, nullptr},
        {{"--host", "ofx14"}, cpu, "tessaline-render: --host ofx14 is the old spelling of --host-profile ofx14"},
        {{"--cpu-host"}, cpu, "tessaline-render: --cpu-host is the old spelling of --host-profile cpu"},
        {{"--filmlight", "--vram", "4g"}, gpu, "tessaline-render: --filmlight is the old spelling of --host-profile"},
    };
    for (const Case& c : cases) {
        Arguments arguments = c.arguments;
        arguments.insert(arguments.end(), {kChart, file("out.exr")});
        ASSERT_EQ(run(arguments), 0) << c.arguments[1] << err_.str();
        EXPECT_NE(err_.str().find(std::string("render: kOfxStatOK ") + c.path), std::string::npos) << err_.str();
        EXPECT_EQ(err_.str().find("old spelling") != std::string::npos, c.note != nullptr) << err_.str();
        if (!c.note) continue;
        EXPECT_NE(err_.str().find(std::string(c.note)), std::string::npos) << err_.str();
        arguments.insert(arguments.begin(), "--quiet");
        ASSERT_EQ(run(arguments), 0) << err_.str();
        EXPECT_NE(err_.str().find(std::string(c.note)), std::string::npos) << err_.str();
    }
}

TEST_F(RenderCommandTest, ChoicesTakeLabels) {
    // "Neutral" is an option the plug-in adds to the instance only.
    for (const char* set : {"mode=C", "mode=2", "look=Neutral", "look=neutral", "look=1"})
        EXPECT_EQ(run({"--set", set, kChart, file("out.exr")}), 0) << set << err_.str();
}

TEST_F(RenderCommandTest, OutputFollowsTheInputLayout) {
    using render::FileLayout;
    using render::SampleType;
    struct Case {
        const char* input;
        FileLayout inputLayout;
        Arguments format;
        const char* output;
        FileLayout expected;
    };
    const std::vector<Case> cases = {
        {"rgb.exr", {3, SampleType::Half, 16}, {}, "rgb_out.exr", {3, SampleType::Half, 16}},
        {"rgb.exr", {3, SampleType::Half, 16}, {"--format", "float"}, "rgb_float.exr", {3, SampleType::Float, 32}},
        {"rgba.tif", {4, SampleType::Uint16, 16}, {}, "rgba_out.tif", {4, SampleType::Uint16, 16}},
        {"rgb.png", {3, SampleType::Uint8, 8}, {}, "rgb_out.png", {3, SampleType::Uint8, 8}},
        {"rgb10.dpx", {3, SampleType::Uint16, 10}, {}, "rgb10_out.dpx", {3, SampleType::Uint16, 10}},
        {"rgb10.dpx", {3, SampleType::Uint16, 10}, {"--format", "half"}, "rgb10_half.exr", {3, SampleType::Half, 16}},
    };
    for (const auto& c : cases) {
        writeChart(c.input, c.inputLayout);
        Arguments arguments = c.format;
        arguments.insert(arguments.end(), {"--set", "gain=1", file(c.input), file(c.output)});
        ASSERT_EQ(run(arguments), 0) << c.output << err_.str();
        const render::LoadedImage written = render::readImage(file(c.output));
        EXPECT_EQ(written.layout, c.expected) << c.output;
        EXPECT_EQ(written.image.pixel(0, 0)[3], 1.0f) << c.output;
    }
}

TEST_F(RenderCommandTest, RendersEachFrameOfASequenceAtItsTime) {
    ASSERT_EQ(run({"--frames", "1-5x2", "--set", "addTime=true", kChart, file("seq/chart.####.exr")}), 0) << err_.str();
    ASSERT_EQ(run({"--frames", "3-5x2", "--set", "addTime=true", "--set", "gain=1", file("seq/chart.%04d.exr"),
                   file("again/c_%d.tif")}),
              0)
        << err_.str();
    EXPECT_EQ(contents(), (Strings{"again", "again/c_3.tif", "again/c_5.tif", "seq", "seq/chart.0001.exr",
                                   "seq/chart.0003.exr", "seq/chart.0005.exr"}));
    for (const int frame : {1, 3, 5}) {
        const std::string name = "seq/chart.000" + std::to_string(frame) + ".exr";
        EXPECT_EQ(pixelsDifferingFromChart(render::readImage(file(name)).image, 1.5f, static_cast<float>(frame)), 0)
            << name;
    }
    for (const int frame : {3, 5}) {
        const std::string name = "again/c_" + std::to_string(frame) + ".tif";
        const float offset = 2.0f * static_cast<float>(frame);
        EXPECT_EQ(pixelsDifferingFromChart(render::readImage(file(name)).image, 1.5f, offset), 0) << name;
    }
}

TEST_F(RenderCommandTest, ChunksGiveTheSameFilesAsOneRun) {
    const Arguments common = {"--set", "addTime=true", "--before-after", "", kChart, ""};
    const auto render = [&](const std::string& frames, const std::string& folder) {
        Arguments arguments = common;
        arguments[3] = file(folder + "/ba.####.png");
        arguments[5] = file(folder + "/out.####.exr");
        arguments.insert(arguments.begin(), {"--frames", frames});
        EXPECT_EQ(run(arguments), 0) << frames << err_.str();
    };
    render("7-10", "whole");
    render("7-8", "chunks");
    render("9-10", "chunks");
    for (const std::string name : {"out.0007.exr", "out.0008.exr", "out.0009.exr", "out.0010.exr", "ba.0010.png"}) {
        const std::string whole = bytesOf(file("whole/" + name));
        EXPECT_FALSE(whole.empty()) << name;
        EXPECT_TRUE(whole == bytesOf(file("chunks/" + name))) << name;
    }
    EXPECT_FALSE(bytesOf(file("whole/out.0007.exr")) == bytesOf(file("whole/out.0008.exr")));
}

TEST_F(RenderCommandTest, ReportsMissingFramesByNumber) {
    for (const char* name : {"in.0002.exr", "in.0004.exr", "in.0005.exr"}) writeChart(name, {});
    const Strings before = contents();
    EXPECT_EQ(run({"--frames", "1-8", file("in.####.exr"), file("out/out.####.exr")}), 1);
    EXPECT_NE(err_.str().find("missing input frame(s) 1, 3, 6-8 of "), std::string::npos) << err_.str();
    EXPECT_EQ(contents(), before);
}

TEST_F(RenderCommandTest, ShowsProgress) {
    const Arguments arguments = {"--frames", "1-3", kChart, file("p.####.exr")};
    ASSERT_EQ(run(arguments), 0);
    const std::regex lines("render: kOfxStatOK \\(GPU path on the CPU runtime, 64x36\\)\n"
                           "frame 1 \\(1/3\\) written to .*p\\.0001\\.exr, [0-9.]+ fps, [0-9]+:[0-9]{2} left\n"
                           "frame 2 \\(2/3\\) written to .*p\\.0002\\.exr, .*\n"
                           "frame 3 \\(3/3\\) written to .*p\\.0003\\.exr, .* 0:00 left\n"
                           "3 frame\\(s\\) in [0-9.]+ s \\([0-9.]+ fps\\)\n");
    EXPECT_TRUE(std::regex_match(err_.str(), lines)) << err_.str();

    ASSERT_EQ(run(arguments, true), 0);
    const std::regex live("render: .*\n"
                          "\r\033\\[Kframe 1  1/3  [0-9.]+ fps, [0-9:]+ left"
                          "\r\033\\[Kframe 2  2/3  .*"
                          "\r\033\\[Kframe 3  3/3  [0-9.]+ fps, 0:00 left\n"
                          "3 frame\\(s\\) in .*\n");
    EXPECT_TRUE(std::regex_match(err_.str(), live)) << err_.str();

    ASSERT_EQ(run({"--quiet", "--frames", "1-3", kChart, file("p.####.exr")}, true), 0);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(RenderCommandTest, FailuresLeaveNothingBehind) {
    struct Case {
        Arguments arguments;
        int exitStatus;
        const char* message;
    };
    const std::string out = file("out.exr");
    std::ofstream(file("garbage.exr")) << "not an image";
    std::ofstream(file("blocker")) << "a file where a folder should be";
    fs::create_directory(file("taken.exr"));
    writeChart("in.0001.exr", {});
    std::ofstream(file("in.0002.exr")) << "not an image";
    writeChart("in.0003.exr", {});
    const std::vector<Case> cases = {
        // Files that cannot be read or written.
        {{file("missing.exr"), out}, 1, "cannot read "},
        {{file("garbage.exr"), out}, 1, "cannot read "},
        {{kChart, file("blocker/out.exr")}, 1, "cannot write "},
        {{kChart, file("taken.exr")}, 1, "cannot write "},
        {{"--frames", "1-3", file("in.####.exr"), file("seq/out.####.exr")}, 1, "cannot read "},
        // Bad parameter values: the message says what fits.
        {{"--set", "nothere=1", kChart, out}, 2, "--list-params"},
        {{"--set", "gain=abc", kChart, out}, 2, "gain expects a number, not \"abc\""},
        {{"--set", "gain=9", kChart, out}, 2, "outside its range [0, 4]"},
        {{"--set", "flag=yes", kChart, out}, 2, "true or false"},
        {{"--set", "mode=D", kChart, out}, 2, "\"D\" is not one choice of mode;"},
        {{"--set", "mode=3", kChart, out}, 2, "\n  0  A\n  1  B\n  2  C\n"},
        {{"--set", "look=hot", kChart, out}, 2, "\n  0  Warm  (warm)\n  1  Cool  (cool)\n  2  Neutral  (neutral)\n"},
        {{"--set", "apply=1", kChart, out}, 2, "takes no value"},
        // Command lines that do not fit together.
        {{kChart, file("out.jpg")}, 2, "use .exr, .dpx, .tif, .tiff or .png"},
        {{"--format", "half", kChart, file("out.png")}, 2, "PNG files hold 8 or 16-bit integer samples"},
        {{"--format", "uint16", kChart, out}, 2, "EXR files hold half or float samples"},
        {{"--format", "double", kChart, out}, 2, "--format expects half, float or uint16"},
        {{"--before-after", file("ba.jpg"), kChart, out}, 2, "is a PNG"},
        {{"--frames", "5-1", kChart, file("o.####.exr")}, 2, "ends before it starts"},
        {{"--frames", "1-5x0", kChart, file("o.####.exr")}, 2, "step of at least 1"},
        {{"--frames", "1-5", kChart, out}, 2, "numbered OUTPUT"},
        {{"--frames", "1-5", "--before-after", file("ba.png"), kChart, file("o.####.exr")},
         2,
         "numbered --before-after"},
        {{kChart, file("o.####.exr")}, 2, "--frames"},
        {{"--frames", "1-2", "--time", "3", kChart, file("o.####.exr")}, 2, "do not go together"},
        {{"--vram", "100", kChart, out}, 2, "--vram needs --host-profile filmlight"},
        // A picture that would replace its frame, ranges too long for one run, padding too wide.
        {{"--before-after", file("out.png"), kChart, file("out.png")}, 2, "names the output file"},
        {{"--before-after", file("sub/../o.png"), kChart, file("./o.png")}, 2, "names the output file"},
        {{"--frames", "1-100", "--before-after", file("o.##.png"), kChart, file("o.#.png")},
         2,
         "names the output file"},
        {{"--frames", "1-2000000000", kChart, file("o.####.exr")}, 2, "one run renders at most 1000000"},
        {{"--frames", "1-3", kChart, file("o." + std::string(32, '#') + ".exr")}, 2, "at most 16 are possible"},
        {{"--frobnicate", kChart, out}, 2, "unknown option --frobnicate"},
        {{kChart}, 2, "expected INPUT and OUTPUT"},
    };
    const Strings before = contents();
    for (const auto& c : cases) {
        std::string name;
        for (const auto& argument : c.arguments) name += argument + " ";
        EXPECT_EQ(run(c.arguments), c.exitStatus) << name;
        EXPECT_NE(err_.str().find(std::string("tessaline-render: ")), std::string::npos) << name;
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << name << ": " << err_.str();
        // A sequence stopped by frame 2 may have written frame 1 in full, never more.
        std::error_code ignored;
        fs::remove(file("seq/out.0001.exr"), ignored);
        fs::remove(file("seq"), ignored);
        EXPECT_EQ(contents(), before) << name;
    }
}

} // namespace
