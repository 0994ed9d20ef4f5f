// The device pipeline as a render sees it: clearance, buffers kept, released and
// remade, frames too large, memory reports and exhausted GPU memory. The plug-in
// is linked into this test so that the CPU runtime's memory can be watched and
// steered.

#include "plugin/PluginFixture.h"

#include "common/GPU/Hosted/Testing.h"
#include "common/GPU/Runtime.h"

#include <ofx/ofxFilmLight.h>

extern "C" int OfxGetNumberOfPlugins(void);
extern "C" OfxPlugin* OfxGetPlugin(int nth);

namespace {

constexpr double kGiB = 1073741824.0;

class PipelineTest : public plugintest::PluginTest {
protected:
    ofxhost::Instance* instance = nullptr;

    void start(bool filmLight) {
        PAVO::gpu::testing::setMemoryTotal(size_t{64} << 30);
        ofxhost::HostOptions options;
        options.filmLight = filmLight;
        host = std::make_unique<ofxhost::Host>(options);
        const ofxhost::LoadOutcome outcome =
            host->loadLinked(TESSALINE_BUNDLE_DIR, {&OfxGetNumberOfPlugins, &OfxGetPlugin});
        ASSERT_TRUE(outcome.ok()) << outcome.failedAction;
        instance = &host->createInstance();
    }
    void TearDown() override {
        if (host) host.reset();
        PAVO::gpu::testing::setReportedMemory(std::nullopt);
    }

    /// Renders a width × height tracer on the CUDA path; asks for the FilmLight
    /// estimate first on FilmLight hosts, as they do.
    OfxStatus render(int width, int height) {
        instance->setSourceImage(tracer(width, height));
        ofxhost::RenderRequest request;
        request.path = ofxhost::RenderPath::Cuda;
        if (host->options().filmLight) instance->vramRequirements(request);
        return instance->render(request).status;
    }

    static size_t held() { return PAVO::gpu::testing::usedBytes(); }

    size_t count(const std::string& line) const {
        const std::string log = logText(host && host->options().filmLight ? "_ws" : "");
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }
};

TEST_F(PipelineTest, OrdinaryHostClearsTheDeviceAndKeepsItsBuffers) {
    start(false);
    ASSERT_EQ(render(64, 32), kOfxStatOK);
    const size_t buffers = held();
    EXPECT_GT(buffers, 0u);
    ASSERT_EQ(render(64, 32), kOfxStatOK);
    EXPECT_EQ(held(), buffers);
    EXPECT_EQ(count("Maximum VRAM allowed"), 0u);
    EXPECT_EQ(count("[info] GPU device(s) count: 1"), 1u);
}

TEST_F(PipelineTest, FilmLightGrantsClearOrWithhold) {
    start(true);
    // Nothing granted: frames pass through and nothing is allocated.
    ASSERT_EQ(render(1920, 1080), kOfxStatOK);
    EXPECT_EQ(held(), 0u);
    // UHD needs 13164626432 bytes: an 8 GiB grant does not clear the device.
    host->setAllocatedVram(8 * kGiB, 0);
    ASSERT_EQ(render(3840, 2160), kOfxStatOK);
    EXPECT_EQ(held(), 0u);
    // HD needs 3316322432 bytes: cleared, with one new-maximum line.
    ASSERT_EQ(render(1920, 1080), kOfxStatOK);
    EXPECT_GT(held(), 0u);
    EXPECT_EQ(count("[info] Maximum VRAM allowed reach a new maximum on device #0 (in MB): 8192\n"), 1u);
    ASSERT_EQ(render(1920, 1080), kOfxStatOK);
    EXPECT_EQ(count("Maximum VRAM allowed"), 1u);
    // A cleared device stays cleared, even for a frame its grant does not cover.
    ASSERT_EQ(render(3840, 2160), kOfxStatOK);
    EXPECT_GT(held(), 0u);
}

TEST_F(PipelineTest, LoweringAGrantFreesTheBuffersUntilTheNextRender) {
    start(true);
    host->setAllocatedVram(8 * kGiB, 0);
    ASSERT_EQ(render(256, 128), kOfxStatOK);
    EXPECT_GT(held(), 0u);
    host->setAllocatedVram(4 * kGiB, 0);
    EXPECT_EQ(held(), 0u);
    ASSERT_EQ(render(256, 128), kOfxStatOK);
    EXPECT_GT(held(), 0u);
}

TEST_F(PipelineTest, FramesAbove16KPassThroughWithBothLinesAndTheMessage) {
    start(false);
    ASSERT_EQ(render(16385, 2), kOfxStatOK);
    EXPECT_EQ(count("[error] Resolution 16385x2 is not supported.\n"), 2u);
    EXPECT_EQ(count("[error] TESSALINE: Tessaline cannot render images with dimensions above 16K.\n"), 1u);
    const ofxhost::ImageBuffer expected = tracer(16385, 2);
    const ofxhost::ImageBuffer& out = instance->outputImage();
    for (int x : {0, 8191, 16384}) EXPECT_EQ(out.pixel(x, 1)[2], expected.pixel(x, 1)[2]) << x;
}

TEST_F(PipelineTest, MemoryPressureIsReportedAtNewHighsAndOnRelief) {
    start(false);
    struct Frame {
        size_t usedMB;
        const char* line; // expected new line, or null
    };
    const size_t totalMB = 24576;
    for (const Frame& f :
         {Frame{21000, "GPU memory pressure: 21000MB / 24576MB"},
          Frame{21500, "GPU memory pressure: 21500MB / 24576MB"}, Frame{21200, nullptr},
          Frame{20000, "GPU memory relieved. New memory footprint: 20000MB / 24576MB"}, Frame{20000, nullptr}}) {
        PAVO::gpu::testing::setReportedMemory(std::make_pair((totalMB - f.usedMB) << 20, totalMB << 20));
        const size_t before = count("GPU memory");
        ASSERT_EQ(render(32, 16), kOfxStatOK);
        EXPECT_EQ(count("GPU memory"), before + (f.line ? 1 : 0)) << f.usedMB;
        if (f.line) {
            PAVO::gpu::DeviceProperties device;
            ASSERT_EQ(PAVO::gpu::deviceProperties(0, device), PAVO::gpu::kSuccess);
            EXPECT_EQ(count(std::string("[info] ") + f.line + " (GPU " + device.name + " #0)\n"), 1u) << f.line;
        }
    }
}

TEST_F(PipelineTest, ExhaustedGpuMemoryFailsTheFrameAndTheNextOneTriesAgain) {
    start(false);
    PAVO::gpu::testing::failNextAllocations(1);
    EXPECT_EQ(render(64, 32), kOfxStatErrMemory);
    EXPECT_EQ(held(), 0u);
    EXPECT_EQ(count("[error] TESSALINE: Tessaline - GPU Memory Error\n"), 1u);
    EXPECT_EQ(count("Not enough GPU memory to process this image."), 2u); // the log line and the message
    EXPECT_EQ(count("Solutions:\n  - Reduce timeline resolution (proxy)"), 2u);
    EXPECT_EQ(render(64, 32), kOfxStatOK);
    EXPECT_GT(held(), 0u);
}

} // namespace
