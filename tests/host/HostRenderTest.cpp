// Rendering: the arguments the plug-in receives on each path, the images it is
// lent, the clip preferences the host records, and the plug-in's refusals.

#include "FixtureHost.h"

#include <ofx/ofxGPURender.h>

namespace hosttest {
namespace {

using ofxhost::RenderPath;
using ofxhost::RenderRequest;
using Strings = std::vector<std::string>;

/// Whether the output is the source scaled by `gain` (alpha copied) inside the
/// window and untouched (zero) outside it.
void expectGainApplied(const ofxhost::ImageBuffer& source, const ofxhost::ImageBuffer& output, double gain,
                       const OfxRectI& window) {
    ASSERT_EQ(output.width(), source.width());
    ASSERT_EQ(output.height(), source.height());
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const bool inside = x >= window.x1 && x < window.x2 && y >= window.y1 && y < window.y2;
            const float* in = source.pixel(x, y);
            const float* out = output.pixel(x, y);
            for (int c = 0; c < 4; ++c) {
                const float expected = !inside ? 0.0f : c == 3 ? in[c] : in[c] * static_cast<float>(gain);
                EXPECT_FLOAT_EQ(out[c], expected) << "pixel " << x << "," << y << " channel " << c;
            }
        }
    }
}

TEST_F(FixtureHostTest, RenderArgumentsAndImagesOnEachPath) {
    struct Case {
        const char* what;
        bool filmLight;
        RenderRequest request;
        RenderPath path;
        const char* arguments;
    };
    RenderRequest cpuWindow;
    cpuWindow.path = RenderPath::Cpu;
    cpuWindow.time = 3.0;
    cpuWindow.renderScale = {0.5, 0.5};
    cpuWindow.window = OfxRectI{1, 1, 4, 3};
    RenderRequest thumbnail;
    thumbnail.thumbnailArgument = true;
    thumbnail.thumbnailClip = true;
    thumbnail.draft = true;
    RenderRequest reduced;
    reduced.noSpatialAwareness = true;
    const std::vector<Case> cases = {
        {"default",
         false,
         {},
         RenderPath::Cuda,
         "render time=0 scale=1,1 window=0,0,5,4 cuda=1 stream=null opencl=0 draft=0 thumbArg=-1 clipThumb=0 "
         "nsa=absent field=OfxFieldNone"},
        {"cpu with window", false, cpuWindow, RenderPath::Cpu,
         "render time=3 scale=0.5,0.5 window=1,1,4,3 cuda=0 stream=absent opencl=0 draft=0 thumbArg=-1 clipThumb=0 "
         "nsa=absent field=OfxFieldNone"},
        {"thumbnail draft", false, thumbnail, RenderPath::Cuda,
         "render time=0 scale=1,1 window=0,0,5,4 cuda=1 stream=null opencl=0 draft=1 thumbArg=1 clipThumb=1 "
         "nsa=absent field=OfxFieldNone"},
        {"filmlight",
         true,
         {},
         RenderPath::Cuda,
         "render time=0 scale=1,1 window=0,0,5,4 cuda=1 stream=null opencl=0 draft=0 thumbArg=-1 clipThumb=0 "
         "nsa=false field=OfxFieldNone"},
        {"filmlight reduced", true, reduced, RenderPath::Cuda,
         "render time=0 scale=1,1 window=0,0,5,4 cuda=1 stream=null opencl=0 draft=0 thumbArg=-1 clipThumb=0 "
         "nsa=true field=OfxFieldNone"},
    };
    for (const auto& c : cases) {
        ofxhost::HostOptions options;
        options.filmLight = c.filmLight;
        ofxhost::Instance& instance = start(options).createInstance();
        const ofxhost::ImageBuffer source = gradientImage(5, 4);
        instance.setSourceImage(source);
        const ofxhost::RenderResult result = instance.render(c.request);
        EXPECT_EQ(result.status, kOfxStatOK) << c.what;
        EXPECT_EQ(result.path, c.path) << c.what;
        EXPECT_EQ(messages("render "), Strings{c.arguments}) << c.what;
        expectGainApplied(source, instance.outputImage(), 1.5, c.request.window.value_or(OfxRectI{0, 0, 5, 4}));
        EXPECT_EQ(instance.clipPreferences().strings("OfxImageClipPropPreferredColourspaces_Source"),
                  Strings{"ACEScct"})
            << c.what;
        EXPECT_TRUE(host_->violations().empty()) << c.what;
    }
}

TEST_F(FixtureHostTest, RenderUsesTheCurrentValues) {
    ofxhost::Instance& instance = start().createInstance();
    const ofxhost::ImageBuffer source = gradientImage(3, 2);
    instance.setSourceImage(source);
    instance.setParam("gain", 0.5);
    ASSERT_EQ(instance.render().status, kOfxStatOK);
    expectGainApplied(source, instance.outputImage(), 0.5, {0, 0, 3, 2});
}

TEST_F(FixtureHostTest, PluginRefusalsAreReportedWithoutViolations) {
    struct Case {
        const char* what;
        ofxhost::PixelFormat source;
        ofxhost::PixelFormat output;
        RenderPath path;
        OfxStatus status;
    };
    const ofxhost::PixelFormat rgbaFloat;
    const std::vector<Case> cases = {
        {"RGB output", rgbaFloat, {kOfxImageComponentRGB, kOfxBitDepthFloat}, RenderPath::Cuda, kOfxStatErrUnsupported},
        {"byte output",
         rgbaFloat,
         {kOfxImageComponentRGBA, kOfxBitDepthByte},
         RenderPath::Cuda,
         kOfxStatErrUnsupported},
        {"half source", {kOfxImageComponentRGBA, kOfxBitDepthHalf}, rgbaFloat, RenderPath::Cpu, kOfxStatErrValue},
        {"OpenCL", rgbaFloat, rgbaFloat, RenderPath::OpenCL, kOfxStatErrUnsupported},
    };
    for (const auto& c : cases) {
        ofxhost::Instance& instance = start().createInstance();
        instance.setSourceImage(ofxhost::ImageBuffer(4, 4, c.source));
        instance.setOutputFormat(c.output);
        RenderRequest request;
        request.path = c.path;
        EXPECT_EQ(instance.render(request).status, c.status) << c.what;
        EXPECT_EQ(instance.outputImage().format(), c.output) << c.what;
        EXPECT_TRUE(host_->violations().empty()) << c.what;
    }
}

TEST_F(FixtureHostTest, ForeignGpuHostRendersOnTheCpuPathWhenCudaIsNotDeclared) {
    ofxhost::HostOptions options;
    options.announceCpuRuntime = false;
    options.refusedEffectProperties = {kOfxImageEffectPropCudaRenderSupported};
    ofxhost::Instance& instance = start(options).createInstance();
    instance.setSourceImage(gradientImage(2, 2));
    const ofxhost::RenderResult result = instance.render();
    EXPECT_EQ(result.status, kOfxStatOK);
    EXPECT_EQ(result.path, RenderPath::Cpu);
}

TEST_F(FixtureHostTest, RenderNeedsASourceImage) {
    ofxhost::Instance& instance = start().createInstance();
    EXPECT_THROW(instance.render(), ofxhost::HostError);
    EXPECT_THROW(instance.outputImage(), ofxhost::HostError);
}

} // namespace
} // namespace hosttest
