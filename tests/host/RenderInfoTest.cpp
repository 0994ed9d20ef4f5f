// tessaline-render --info run in-process: the frames of a shot found and
// missing, the first frame's pixels, the encoding a render takes, the memory
// it needs (the effect's own estimate and the tool's), and exit statuses.

#include "ImageFiles.h"
#include "RenderRunTest.h"
#include "TestChart.h"

#include <OpenImageIO/imageio.h>

#include <fstream>

namespace {

using rendertest::Arguments;
using rendertest::Strings;

/// The line of a text report that starts with `label`; empty when none does.
std::string reportLine(const std::string& report, const std::string& label) {
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(label + " ")) return line;
    return "";
}

/// A report line as writeShotInfo pads it.
std::string padded(const std::string& label, const std::string& text) {
    return label + std::string(15 - label.size(), ' ') + text;
}

class RenderInfoTest : public rendertest::RenderRunTest {
protected:
    RenderInfoTest() : RenderRunTest(TESSALINE_FIXTURE_BUNDLE) {}

    void writeChart(const std::string& name, const render::FileLayout& layout = {}) {
        render::writeImage(file(name), render::makeTestChart(64, 36), layout).commit();
    }
};

TEST_F(RenderInfoTest, ReportsTheShotAsJson) {
    for (const char* name : {"in.0001.exr", "in.0002.exr", "in.0004.exr"})
        writeChart(name, {3, render::SampleType::Half, 16});
    const Strings before = contents();
    EXPECT_EQ(run({"--info", "--json", "--frames", "1-4", file("in.####.exr"), file("out/o.####.exr")}), 1);
    // The fixture estimates 1000 bytes and 4 a pixel, and wishes for twice that;
    // tessaline-render needs 256 MiB and 320 bytes a pixel: 268435456 + 320 x 2304.
    const std::string expected = "{\n"
                                 "  \"input\": \"" +
                                 file("in.####.exr") +
                                 "\",\n"
                                 "  \"numbered\": true,\n"
                                 "  \"frames\": {\n"
                                 "    \"range\": \"1-4\",\n"
                                 "    \"found\": [\n      [\n        1,\n        2\n      ],\n"
                                 "      [\n        4,\n        4\n      ]\n    ],\n"
                                 "    \"missing\": [\n      [\n        3,\n        3\n      ]\n    ]\n"
                                 "  },\n"
                                 "  \"image\": {\n"
                                 "    \"file\": \"" +
                                 file("in.0001.exr") +
                                 "\",\n"
                                 "    \"width\": 64,\n"
                                 "    \"height\": 36,\n"
                                 "    \"channels\": 3,\n"
                                 "    \"samples\": \"half\",\n"
                                 "    \"bits\": 16\n"
                                 "  },\n"
                                 "  \"encoding\": null,\n"
                                 "  \"memory\": {\n"
                                 "    \"effect\": {\n"
                                 "      \"required\": 10216,\n"
                                 "      \"wished\": 20432\n"
                                 "    },\n"
                                 "    \"render\": 269172736\n"
                                 "  },\n"
                                 "  \"output\": {\n"
                                 "    \"file\": \"" +
                                 file("out/o.####.exr") +
                                 "\",\n"
                                 "    \"numbered\": true,\n"
                                 "    \"problem\": null\n"
                                 "  }\n"
                                 "}\n";
    EXPECT_EQ(out_.str(), expected);
    EXPECT_NE(err_.str().find("tessaline-render: missing input frame(s) 3 of " + file("in.####.exr") + "\n"),
              std::string::npos)
        << err_.str();
    // A report reads headers and writes nothing.
    EXPECT_EQ(contents(), before);
}

TEST_F(RenderInfoTest, CountsFramesFoundAndMissing) {
    for (const char* name : {"in.0002.exr", "in.0004.exr", "in.0005.exr", "still.exr"}) writeChart(name);
    // Not frames of in.####.exr.
    for (const char* name : {"in.7.exr", "in.0003.exr.bak", "other.0003.exr"}) std::ofstream(file(name)) << "x";
    struct Case {
        Arguments arguments;
        const char* frames; // the report's frames line after its label; nullptr: no such line
        int exitStatus;
    };
    const std::string shot = file("in.####.exr");
    const std::vector<Case> cases = {
        {{"--frames", "1-6", shot}, "1-6: 3 found (2, 4-5), 3 missing (1, 3, 6)", 1},
        {{"--frames", "4-5", shot}, "4-5: 2 found (4-5), 0 missing", 0},
        {{"--frames", "1-5x2", shot}, "1-5x2: 1 found (5), 2 missing (1, 3)", 1},
        // Without --frames: the frames in the input's folder, from the first to the last.
        {{shot}, "2-5: 3 found (2, 4-5), 1 missing (3)", 1},
        {{file("in.%04d.exr")}, "2-5: 3 found (2, 4-5), 1 missing (3)", 1},
        // A single file serves every frame; the chart is always there.
        {{"--frames", "1-3", file("still.exr")}, "1-3: 3 found (1-3), 0 missing", 0},
        {{"--frames", "1-3", "builtin:chart:64x36"}, "1-3: 3 found (1-3), 0 missing", 0},
        {{file("still.exr")}, nullptr, 0},
    };
    for (const Case& c : cases) {
        Arguments arguments = c.arguments;
        arguments.insert(arguments.begin(), "--info");
        EXPECT_EQ(run(arguments), c.exitStatus) << c.arguments[0] << err_.str();
        EXPECT_EQ(reportLine(out_.str(), "frames"), c.frames ? padded("frames", c.frames) : "") << c.arguments[0];
    }
    // The first frame found is the one the image facts come from.
    ASSERT_EQ(run({"--info", "--frames", "4-5", shot}), 0);
    EXPECT_EQ(reportLine(out_.str(), "image"),
              padded("image", file("in.0004.exr") + ": 64x36, 4 channel(s), float (32 bits)"));
}

TEST_F(RenderInfoTest, ReadsTheHeaderOfEveryFileTypeARenderWrites) {
    using render::SampleType;
    struct Case {
        const char* name;
        render::FileLayout layout;
        const char* pixels; // as the report says them
    };
    const std::vector<Case> cases = {
        {"c.exr", {4, SampleType::Float, 32}, "4 channel(s), float (32 bits)"},
        {"c_half.exr", {3, SampleType::Half, 16}, "3 channel(s), half (16 bits)"},
        {"c.dpx", {3, SampleType::Uint16, 10}, "3 channel(s), uint16 (10 bits)"},
        {"c.tif", {4, SampleType::Float, 32}, "4 channel(s), float (32 bits)"},
        {"c16.tif", {3, SampleType::Uint16, 16}, "3 channel(s), uint16 (16 bits)"},
        {"c.png", {4, SampleType::Uint8, 8}, "4 channel(s), uint8 (8 bits)"},
    };
    for (const Case& c : cases) {
        render::writeImage(file(c.name), render::makeTestChart(37, 23), c.layout).commit();
        ASSERT_EQ(run({"--info", file(c.name)}), 0) << c.name << err_.str();
        EXPECT_EQ(reportLine(out_.str(), "image"), padded("image", file(c.name) + ": 37x23, " + c.pixels));
    }
    // Files that are no image, or only part of one.
    const std::string whole = rendertest::bytesOf(file("c.exr"));
    std::ofstream(file("notes.txt")) << "a text file\n";
    std::ofstream(file("cut.exr"), std::ios::binary) << whole.substr(0, 40);
    std::ofstream(file("empty.png")) << "";
    for (const char* name : {"notes.txt", "cut.exr", "empty.png"}) {
        EXPECT_EQ(run({"--info", file(name)}), 1) << name;
        EXPECT_NE(err_.str().find("tessaline-render: cannot read " + file(name) + ": "), std::string::npos)
            << err_.str();
    }
}

TEST_F(RenderInfoTest, SaysWhatWouldStopARender) {
    std::ofstream(file("garbage.0001.exr")) << "not an image";
    writeChart("in.0001.exr");
    struct Case {
        Arguments arguments;
        int exitStatus;
        const char* message;
    };
    const std::string chart = "builtin:chart:64x36";
    const std::vector<Case> cases = {
        {{"--frames", "1-1", file("garbage.####.exr")}, 1, "cannot read "},
        {{file("missing.exr")}, 1, "cannot read "},
        {{file("none.####.exr")}, 1, "no frame of "},
        {{chart, file("out.jpg")}, 1, "use .exr, .dpx, .tif, .tiff or .png"},
        {{"--frames", "1-2", chart, file("out.exr")}, 1, "--frames needs a numbered OUTPUT"},
        {{chart, file("o.####.exr")}, 1, "has a frame number pattern; say which frames with --frames"},
        {{"--json", file("in.####.exr"), file("out.jpg")}, 1, "needs a numbered OUTPUT"},
        // Command lines it cannot take.
        {{file("v####/a.exr")}, 2, "lies in a folder's name"},
        {{"--format", "half", chart}, 2, "--format does not go together with --info"},
        {{"--set", "nothere=1", chart}, 2, "there is no parameter nothere"},
        {{"--preset", file("missing.xml"), chart}, 1, ""},
    };
    const Strings before = contents();
    for (const Case& c : cases) {
        Arguments arguments = c.arguments;
        arguments.insert(arguments.begin(), "--info");
        EXPECT_EQ(run(arguments), c.exitStatus) << c.arguments.back() << err_.str();
        EXPECT_NE(err_.str().find("tessaline-render: "), std::string::npos) << c.arguments.back();
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.arguments.back() << ": " << err_.str();
        EXPECT_EQ(contents(), before) << c.arguments.back();
    }
    // A frame that cannot be read is reported in place of its facts, and the report still lists the frames.
    ASSERT_EQ(run({"--info", "--json", "--frames", "1-2", file("garbage.####.exr")}), 1);
    EXPECT_NE(out_.str().find("\"error\": \"cannot read " + file("garbage.0001.exr") + ": "), std::string::npos)
        << out_.str();
    EXPECT_NE(out_.str().find("\"memory\": null"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("\"missing\": [\n      [\n        2,\n        2\n"), std::string::npos) << out_.str();
    ASSERT_EQ(run({"--info", "--frames", "1-2", "--bundle", file("nowhere.ofx.bundle"), chart}), 1);
    EXPECT_EQ(out_.str(), "");
}

TEST_F(RenderInfoTest, VersionNamesTheProduct) {
    // Nothing is loaded for it: a bundle that is not there does not matter.
    ASSERT_EQ(run({"--version", "--bundle", file("nowhere.ofx.bundle")}), 0);
    EXPECT_EQ(out_.str(), std::string("tessaline-render ") + TESSALINE_PRODUCT_VERSION + "\n");
    EXPECT_EQ(err_.str(), "");
}

class RenderInfoBundleTest : public rendertest::RenderRunTest {
protected:
    RenderInfoBundleTest() : RenderRunTest(TESSALINE_BUNDLE_DIR) {}

    /// A small RGB image with OpenImageIO metadata and chromaticities when given.
    void writeImage(const std::string& name, OIIO::TypeDesc type,
                    std::optional<std::vector<float>> chromaticities = std::nullopt) {
        OIIO::ImageSpec spec(16, 8, 3, type);
        if (chromaticities)
            spec.attribute("chromaticities", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 8), chromaticities->data());
        const std::vector<float> pixels(16 * 8 * 3, 0.5f);
        auto output = OIIO::ImageOutput::create(file(name));
        ASSERT_TRUE(output && output->open(file(name), spec) &&
                    output->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) && output->close());
    }
};

TEST_F(RenderInfoBundleTest, SaysWhichEncodingARenderTakesAndWhy) {
    const std::vector<float> ap0{0.7347f, 0.2653f, 0.0f, 1.0f, 0.0001f, -0.077f, 0.32168f, 0.33767f};
    writeImage("photo.jpg", OIIO::TypeDesc::UINT8);
    writeImage("deep.tif", OIIO::TypeDesc::UINT16);
    writeImage("aces.exr", OIIO::TypeDesc::HALF, ap0);
    struct Case {
        Arguments arguments;
        const char* label;
        const char* source;
        std::string reason;
    };
    const std::string parameter = "the parameter's value: ";
    const std::vector<Case> cases = {
        {{file("photo.jpg")}, "sRGB | IEC 61966-2-1 / Rec.709", "file", "the file states colour space sRGB"},
        {{"--set", "colorManagement_cmsChoices=ARRI LogC3", file("photo.jpg")},
         "ARRI | LogC3 / Wide Gamut 3",
         "set",
         "--set colorManagement_cmsChoices"},
        {{file("deep.tif")}, "ACES | ACEScct / ACES AP1", "parameter", parameter + "the input states no encoding"},
        // ACES2065-1: the host turns it into ACEScg for the effect, and back.
        {{file("aces.exr")},
         "ACES | ACEScg (linear) / ACES AP1",
         "file",
         "the file states linear light in ACES AP0 primaries (ACES2065-1)"},
        {{"builtin:chart:64x36"}, "ACES | ACEScct / ACES AP1", "parameter", parameter + "the input states no encoding"},
    };
    for (const Case& c : cases) {
        Arguments arguments = c.arguments;
        arguments.insert(arguments.begin(), "--info");
        ASSERT_EQ(run(arguments), 0) << c.arguments.back() << err_.str();
        // Appended piece by piece: GCC 12 at -O3 misreads "..." + std::string as an overlapping copy.
        const std::string said = std::string(1, '"').append(c.label).append("\": ").append(c.reason);
        EXPECT_EQ(reportLine(out_.str(), "encoding"), padded("encoding", said)) << c.arguments.back();
        arguments.insert(arguments.begin(), "--json");
        ASSERT_EQ(run(arguments), 0) << c.arguments.back() << err_.str();
        const std::string json = std::string("\"encoding\": {\n    \"label\": \"")
                                     .append(c.label)
                                     .append("\",\n    \"source\": \"")
                                     .append(c.source)
                                     .append("\",\n    \"reason\": \"")
                                     .append(c.reason)
                                     .append("\"\n  }");
        EXPECT_NE(out_.str().find(json), std::string::npos) << out_.str();
    }
    // A JPEG's pixels as a render reads them.
    ASSERT_EQ(run({"--info", file("photo.jpg")}), 0);
    EXPECT_EQ(reportLine(out_.str(), "image"),
              padded("image", file("photo.jpg") + ": 16x8, 3 channel(s), uint8 (8 bits)"));
}

TEST_F(RenderInfoBundleTest, ReportsTheEffectsEstimateAndTheRendersMemory) {
    struct Case {
        const char* input;
        const char* required; // 33554432 + 1583.125 x width x height, the figure hosts plan with
        const char* render;   // 268435456 + 320 x width x height
        const char* renderText;
    };
    const std::vector<Case> cases = {
        {"builtin:chart:1920x1080", "3316322432", "931987456", "889 MiB"},
        {"builtin:chart:3840x2160", "13164626432", "2922643456", "2788 MiB"},
        {"builtin:chart:37x23", "34901671.375", "268707776", "257 MiB"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run({"--info", "--json", c.input}), 0) << err_.str();
        const std::string memory = "\"memory\": {\n    \"effect\": {\n      \"required\": " + std::string(c.required) +
                                   ",\n      \"wished\": " + c.required + "\n    },\n    \"render\": " + c.render +
                                   "\n  }";
        EXPECT_NE(out_.str().find(memory), std::string::npos) << c.input << "\n" << out_.str();
        ASSERT_EQ(run({"--info", c.input}), 0) << err_.str();
        EXPECT_EQ(reportLine(out_.str(), "render memory"),
                  padded("render memory",
                         std::string(c.renderText) + ": what a tessaline-render run needs for frames of this size"))
            << c.input;
    }
}

} // namespace
