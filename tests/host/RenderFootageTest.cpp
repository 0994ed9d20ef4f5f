// tessaline-render with footage as users have it, run in-process against the
// built bundle: the colour encoding a file states, reduced-scale renders as a
// host makes them, and previews with textures.

#include "ImageFiles.h"
#include "RenderRunTest.h"
#include "TestChart.h"

#include <OpenImageIO/imageio.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using rendertest::Arguments;
using rendertest::bytesOf;

constexpr const char* kSrgb = "sRGB | IEC 61966-2-1 / Rec.709";
constexpr const char* kLinearRec709 = "LINEAR | linear / Rec.709 primaries";
constexpr const char* kAcesCg = "ACES | ACEScg (linear) / ACES AP1";
constexpr const char* kRec709 = "Rec.709 | BT.1886 (2.4 gamma) / Rec.709";

class RenderFootageTest : public rendertest::RenderRunTest {
protected:
    RenderFootageTest() : RenderRunTest(TESSALINE_BUNDLE_DIR) {}

    /// Writes a small grey ramp with highlights as `name`, with OpenImageIO
    /// metadata `attributes` (name, text) and chromaticities when given.
    void writeImage(const std::string& name, OIIO::TypeDesc type,
                    std::vector<std::pair<const char*, const char*>> attributes,
                    std::optional<std::vector<float>> chromaticities = std::nullopt) {
        OIIO::ImageSpec spec(16, 8, 3, type);
        for (const auto& [attribute, text] : attributes) spec.attribute(attribute, text);
        if (chromaticities)
            spec.attribute("chromaticities", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 8), chromaticities->data());
        std::vector<float> pixels(16 * 8 * 3);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<float>(i % 48) / 47.f;
        auto output = OIIO::ImageOutput::create(file(name));
        ASSERT_TRUE(output && output->open(file(name), spec) &&
                    output->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) && output->close());
    }

    /// Renders `input` with `extra` arguments (a look that changes every encoding's result) into `output`.
    void renderFile(const std::string& input, const std::string& output, Arguments extra = {}) {
        Arguments arguments{"--set", "freqSep_enabled=true", "--set", "freqSep_gain1_1=2", file(input), file(output)};
        arguments.insert(arguments.begin(), extra.begin(), extra.end());
        ASSERT_EQ(run(arguments), 0) << err_.str();
    }
};

TEST_F(RenderFootageTest, TheParameterTableShowsTheNewEntries) {
    ASSERT_EQ(run({"--list-params"}), 0) << err_.str();
    for (const char* text : {"Rec.2100 | HLG / Rec.2020", kSrgb, "auto (from frame height)",
                             "globalSettings_previewTextures", "textures in previews"})
        EXPECT_NE(out_.str().find(text), std::string::npos) << text;
}

TEST_F(RenderFootageTest, FilesAreRenderedInTheEncodingTheyState) {
    const std::vector<float> ap1{0.713f, 0.293f, 0.165f, 0.830f, 0.128f, 0.044f, 0.32168f, 0.33767f};
    const std::vector<float> p3{0.680f, 0.320f, 0.265f, 0.690f, 0.150f, 0.060f, 0.3127f, 0.3290f};
    struct Case {
        const char* file;
        OIIO::TypeDesc type;
        std::vector<std::pair<const char*, const char*>> attributes;
        std::optional<std::vector<float>> chromaticities;
        const char* encoding; // the label rendered with; nullptr: the parameter's own value, unsaid
        const char* said;     // what the line on standard error holds
    };
    const std::vector<Case> cases = {
        {"phone.png", OIIO::TypeDesc::UINT8, {}, std::nullopt, kSrgb, "colour space sRGB"},
        {"photo.jpg", OIIO::TypeDesc::UINT8, {}, std::nullopt, kSrgb, "colour space sRGB"},
        {"scan.tif", OIIO::TypeDesc::UINT8, {}, std::nullopt, kSrgb, "an 8-bit TIFF file without a colour space"},
        {"deep.tif", OIIO::TypeDesc::UINT16, {}, std::nullopt, nullptr, "no colour space stated: taking"},
        {"video.dpx",
         OIIO::TypeDesc::UINT16,
         {{"oiio:ColorSpace", "Rec709"}},
         std::nullopt,
         kRec709,
         "colour space Rec709"},
        {"tagged.tif", OIIO::TypeDesc::UINT16, {{"oiio:ColorSpace", "sRGB"}}, std::nullopt, kSrgb, "colour space sRGB"},
        {"plate.exr", OIIO::TypeDesc::HALF, {}, std::nullopt, kLinearRec709, "linear light"},
        {"cg.exr", OIIO::TypeDesc::HALF, {}, ap1, kAcesCg, "linear light in ACES AP1 primaries"},
        {"p3.exr",
         OIIO::TypeDesc::HALF,
         {},
         p3,
         nullptr,
         "linear light in primaries other than ACES AP0, ACES AP1 and Rec.709, which no colorManagement_cmsChoices "
         "option is: rendered as \"ACES | ACEScct / ACES AP1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeImage(c.file, c.type, c.attributes, c.chromaticities);
        const std::string out = std::string(c.file) + ".out.exr";
        renderFile(c.file, out);
        const std::string said = err_.str();
        EXPECT_NE(said.find(file(c.file) + ": " + c.said), std::string::npos) << said;
        if (c.encoding) {
            EXPECT_NE(said.find(std::string("rendered as \"") + c.encoding + "\""), std::string::npos) << said;
        }
        // The render is the one with that encoding set, which --set wins over.
        const std::string expected = std::string(c.file) + ".set.exr";
        renderFile(c.file, expected,
                   {"--set", std::string("colorManagement_cmsChoices=") + (c.encoding ? c.encoding : "0")});
        EXPECT_EQ(err_.str().find("rendered as"), std::string::npos) << err_.str();
        EXPECT_EQ(bytesOf(file(out)), bytesOf(file(expected)));
    }
    // --quiet keeps the note to itself, not the warning.
    renderFile("phone.png", "quiet.exr", {"--quiet"});
    EXPECT_EQ(err_.str(), "");
    renderFile("p3.exr", "quiet.exr", {"--quiet"});
    EXPECT_NE(err_.str().find("which no colorManagement_cmsChoices option is"), std::string::npos) << err_.str();
}

/// Each pixel of a reduced image the average of the 2 × 2 pixels it covers.
ofxhost::ImageBuffer halved(const ofxhost::ImageBuffer& image) {
    ofxhost::ImageBuffer half(image.width() / 2, image.height() / 2);
    for (int y = 0; y < half.height(); ++y)
        for (int x = 0; x < half.width(); ++x)
            for (int c = 0; c < 4; ++c)
                half.pixel(x, y)[c] = (image.pixel(2 * x, 2 * y)[c] + image.pixel(2 * x + 1, 2 * y)[c] +
                                       image.pixel(2 * x, 2 * y + 1)[c] + image.pixel(2 * x + 1, 2 * y + 1)[c]) /
                                      4.f;
    return half;
}

/// The mean absolute difference of the colour channels of two images of one size.
double meanAbsoluteDifference(const ofxhost::ImageBuffer& a, const ofxhost::ImageBuffer& b) {
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(double(a.pixel(x, y)[c]) - b.pixel(x, y)[c]);
    return sum / (3.0 * a.width() * a.height());
}

TEST_F(RenderFootageTest, ReducedScaleRendersGetTheSourceAtTheirSize) {
    // The colour transforms alone: the output is the chart area-filtered to half size.
    ASSERT_EQ(run({"--render-scale", "0.5", "builtin:chart:64x36", file("half.exr")}), 0) << err_.str();
    EXPECT_NE(err_.str().find(", 32x18)"), std::string::npos) << err_.str();
    const ofxhost::ImageBuffer out = render::readImage(file("half.exr")).image;
    ASSERT_EQ(out.width(), 32);
    ASSERT_EQ(out.height(), 18);
    EXPECT_LT(meanAbsoluteDifference(out, halved(render::makeTestChart(64, 36))), 1e-7);
}

TEST_F(RenderFootageTest, PreviewsWithTexturesLookLikeTheFullRenderMadeSmaller) {
    const Arguments look{"--set", "halation_enabled=true"};
    Arguments full = look;
    full.insert(full.end(), {"builtin:chart", file("full.exr")});
    ASSERT_EQ(run(full), 0) << err_.str();
    Arguments preview = look;
    preview.insert(preview.end(), {"--render-scale", "0.5", "--set", "globalSettings_previewTextures=true",
                                   "builtin:chart", file("preview.exr")});
    ASSERT_EQ(run(preview), 0) << err_.str();
    const ofxhost::ImageBuffer reference = halved(render::readImage(file("full.exr")).image);
    const double difference = meanAbsoluteDifference(render::readImage(file("preview.exr")).image, reference);
    EXPECT_LE(difference, 0.01);
    // A preview without textures misses the halation by more than that.
    preview.erase(preview.end() - 4, preview.end() - 2);
    ASSERT_EQ(run(preview), 0) << err_.str();
    EXPECT_GT(meanAbsoluteDifference(render::readImage(file("preview.exr")).image, reference), 0.01);
}

} // namespace
