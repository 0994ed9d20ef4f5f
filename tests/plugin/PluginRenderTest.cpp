// The render entry: refusals, the paths a host may choose and clip preferences.

#include "PluginFixture.h"

#include <ofx/ofxColour.h>

namespace plugintest {
namespace {

using ofxhost::PixelFormat;
using ofxhost::RenderPath;

// Each test gets the plug-in loaded through the fixture and one newly created instance, so every
// test starts from default parameter values.
class RenderTest : public PluginTest {
protected:
    ofxhost::Instance* instance = nullptr;

    void SetUp() override {
        loadOrFail();
        instance = &host->createInstance();
    }

    // Regenerates the tracer image at the same size and compares all four channels of every output
    // pixel exactly, so the render must give back its source bit for bit. ASSERT_EQ stops at the
    // first channel that differs and reports its x, y and channel.
    void expectOutputEqualsSource(int width, int height) {
        const ofxhost::ImageBuffer expected = tracer(width, height);
        const ofxhost::ImageBuffer& out = instance->outputImage();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(out.pixel(x, y)[c], expected.pixel(x, y)[c]) << x << "," << y << " channel " << c;
    }
};

// Each case puts a non-RGBA-float image on one side only. An output of the wrong layout or depth
// is refused as unsupported, while a source of the wrong layout or depth is refused as a bad
// value, even on the CUDA path.
TEST_F(RenderTest, RefusesWhatIsNotFloatRgba) {
    struct Case {
        const char* what;
        PixelFormat source, output;
        OfxStatus status;
    };
    const PixelFormat rgbaFloat{kOfxImageComponentRGBA, kOfxBitDepthFloat};
    for (const Case& c : {
             Case{"RGB output", rgbaFloat, {kOfxImageComponentRGB, kOfxBitDepthFloat}, kOfxStatErrUnsupported},
             Case{"byte output", rgbaFloat, {kOfxImageComponentRGBA, kOfxBitDepthByte}, kOfxStatErrUnsupported},
             Case{"byte source", {kOfxImageComponentRGBA, kOfxBitDepthByte}, rgbaFloat, kOfxStatErrValue},
             Case{"RGB source", {kOfxImageComponentRGB, kOfxBitDepthFloat}, rgbaFloat, kOfxStatErrValue},
         }) {
        // The source carries the case's format and the output format is set on its own, so only
        // one side is wrong in each case.
        instance->setSourceImage(tracer(8, 4, c.source));
        instance->setOutputFormat(c.output);
        ofxhost::RenderRequest request;
        request.path = RenderPath::Cuda;
        EXPECT_EQ(instance->render(request).status, c.status) << c.what;
    }
}

// A valid RGBA float source is given, so the refusal comes from the OpenCL path alone.
TEST_F(RenderTest, OpenClRenderFails) {
    instance->setSourceImage(tracer(8, 4));
    ofxhost::RenderRequest request;
    request.path = RenderPath::OpenCL;
    EXPECT_EQ(instance->render(request).status, kOfxStatErrUnsupported);
}

TEST_F(RenderTest, CpuRenderRunsThePipelineAndSaysSoOnce) {
    ofxhost::RenderRequest request;
    request.path = RenderPath::Cpu;
    // Renders twice on the same instance, so the check below can show the CPU notice is logged on
    // the first render only.
    for (int render = 0; render < 2; ++render) {
        instance->setSourceImage(tracer(37, 23));
        ASSERT_EQ(instance->render(request).status, kOfxStatOK);
        expectOutputEqualsSource(37, 23); // the working encoding's round trip
    }
    const std::string log = logText();
    const std::string line = "[info] The host offers no GPU render path: rendering on the CPU.\n";
    ASSERT_NE(log.find(line), std::string::npos);
    // A second search, starting one character past the first hit, must find no repeat of the line.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
    EXPECT_EQ(log.find("[error]"), std::string::npos);
}

TEST_F(RenderTest, CudaRenderOfOurHostTakesTheCudaPath) {
    instance->setSourceImage(tracer(33, 17));
    // Called with no request, so the test expects the plug-in to take the CUDA path and the host
    // to record no violations.
    const ofxhost::RenderResult result = instance->render();
    ASSERT_EQ(result.status, kOfxStatOK);
    EXPECT_EQ(result.path, RenderPath::Cuda);
    expectOutputEqualsSource(33, 17);
    EXPECT_TRUE(host->violations().empty());
}

TEST_F(RenderTest, CudaRenderRunsThePipelineOnTheImage) {
    // A 2.00 region on a 16 × 16 frame: margin floor((16 − 16 / 2) / 2) = 4, so
    // rows 0…3 and 13…15 are bars, painted black; rows 4…12 keep the picture.
    instance->setParam("globalSettings_roiEnabled", true);
    instance->setParam("globalSettings_roi", 5);
    instance->setSourceImage(tracer(16, 16));
    ASSERT_EQ(instance->render().status, kOfxStatOK);
    const ofxhost::ImageBuffer expected = tracer(16, 16);
    const ofxhost::ImageBuffer& out = instance->outputImage();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Bar rows must be opaque black, with RGB 0 and alpha 1. Every other row must equal
            // the source exactly.
            const bool bar = y < 4 || y > 12;
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(out.pixel(x, y)[c], bar ? (c == 3 ? 1.f : 0.f) : expected.pixel(x, y)[c])
                    << x << "," << y << " channel " << c;
        }
}

// The preference is read after a render and must list only ACEScct for the Source clip.
TEST_F(RenderTest, PrefersAcesCctOnTheSource) {
    instance->setSourceImage(tracer(4, 4));
    ASSERT_EQ(instance->render().status, kOfxStatOK);
    EXPECT_EQ(instance->clipPreferences().strings("OfxImageClipPropPreferredColourspaces_Source"),
              std::vector<std::string>{"ACEScct"});
}

} // namespace
} // namespace plugintest
