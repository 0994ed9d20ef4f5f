// Renders as a GPU host makes them: on streams of its own, from several
// threads, with frames still queued while the next render changes the
// pipeline's buffers, with images laid out as the host keeps them, and with
// launches that fail. The test binary runs a second time with the CPU
// runtime's queued work running later on each stream's own worker
// (TESSALINE_CPU_RUNTIME=async), as on a GPU; either way every frame must be
// the one a serial render makes.

#include "plugin/PluginFixture.h"

#include "common/GPU/Hosted/Testing.h"
#include "common/GPU/Runtime.h"
#include "support/GpuPaths.h"

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" int OfxGetNumberOfPlugins(void);
extern "C" OfxPlugin* OfxGetPlugin(int nth);

namespace {

namespace device = PAVO::gpu::testing;
using Settings = std::vector<std::pair<std::string, ofxhost::ParamValue>>;

const Settings kSoftGrain{{"diffusion_enabled", true}, {"grain_enabled", true}, {"grain_grainSeed", 11}};
const Settings kGlowAndDetail{{"halation_enabled", true},
                              {"freqSep_enabled", true},
                              {"freqSep_gain1_4", 0.8},
                              {"grain_enabled", true},
                              {"grain_grainSize", 0.7}};

/// A stream of the runtime; destroyed once its work is done.
class Stream {
public:
    Stream() { EXPECT_EQ(device::createStream(handle_), PAVO::gpu::kSuccess); }
    ~Stream() { device::destroyStream(handle_); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void* handle() const { return handle_; }
    void synchronize() const { EXPECT_EQ(device::streamSynchronize(handle_), PAVO::gpu::kSuccess); }

private:
    PAVO::gpu::Stream handle_ = nullptr;
};

/// A picture with gradients, colour and a few highlights, alpha 1.
ofxhost::ImageBuffer picture(int width, int height, ofxhost::ImageLayout layout = {}) {
    ofxhost::ImageBuffer image(width, height, {}, layout);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = image.pixel(x, y);
            const bool highlight = x % 13 == 5 && y % 11 == 4;
            p[0] = highlight ? 1.3f : 0.2f + 0.6f * x / width;
            p[1] = highlight ? 1.2f : 0.25f + 0.5f * y / height;
            p[2] = highlight ? 1.1f : 0.45f + 0.2f * std::sin(0.3f * (x + y));
            p[3] = 1.f;
        }
    return image;
}

/// Bit for bit the same pixels (a NaN matches a NaN of the same bits).
bool samePixels(const ofxhost::ImageBuffer& a, const ofxhost::ImageBuffer& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.pixel(0, y), b.pixel(0, y), static_cast<size_t>(a.width()) * 4 * sizeof(float)) != 0)
            return false;
    return true;
}

class RenderStreamsTest : public plugintest::PluginTest {
protected:
    void SetUp() override { start(); }
    void TearDown() override {
        host.reset();
        device::failNextLaunches(0, PAVO::gpu::kSuccess);
        device::faultNextKernels(0, PAVO::gpu::kSuccess);
        device::resetDevice();
        device::refuseKernelImages(false);
        device::setDeviceCount(1);
        PAVO::gpu::setDevice(0);
    }

    void start() {
        host = std::make_unique<ofxhost::Host>();
        const ofxhost::LoadOutcome outcome =
            host->loadLinked(TESSALINE_BUNDLE_DIR, {&OfxGetNumberOfPlugins, &OfxGetPlugin});
        ASSERT_TRUE(outcome.ok()) << outcome.failedAction;
    }

    ofxhost::Instance& instanceWith(const Settings& look, ofxhost::ImageBuffer source) {
        ofxhost::Instance& instance = host->createInstance();
        for (const auto& [name, value] : look) instance.setParam(name, value);
        instance.setSourceImage(std::move(source));
        return instance;
    }

    /// Renders on `stream` (null: none) on the CUDA path and takes the output
    /// image, which the render may still be writing until the stream is
    /// synchronised.
    static ofxhost::ImageBuffer renderOn(ofxhost::Instance& instance, void* stream, double time = 0,
                                         ofxhost::RenderRequest request = {}) {
        request.path = ofxhost::RenderPath::Cuda;
        request.cudaStream = stream;
        request.time = time;
        EXPECT_EQ(instance.render(request).status, kOfxStatOK);
        return instance.takeOutputImage();
    }

    size_t count(const std::string& text) const {
        const std::string log = logText();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
};

TEST_F(RenderStreamsTest, TwoInstancesOnTwoStreamsFromTwoThreadsRenderAsSeriallyBitForBit) {
    ofxhost::Instance& a = instanceWith(kSoftGrain, picture(128, 72));
    ofxhost::Instance& b = instanceWith(kGlowAndDetail, picture(128, 72));
    constexpr int kFrames = 4;
    std::vector<ofxhost::ImageBuffer> serialA, serialB;
    for (int t = 0; t < kFrames; ++t) {
        serialA.push_back(renderOn(a, nullptr, t));
        serialB.push_back(renderOn(b, nullptr, t));
    }

    const auto renderFrames = [](ofxhost::Instance& instance, std::vector<ofxhost::ImageBuffer>& frames) {
        const Stream stream;
        for (int t = 0; t < kFrames; ++t) {
            frames.push_back(renderOn(instance, stream.handle(), t));
            stream.synchronize();
        }
    };
    std::vector<ofxhost::ImageBuffer> framesA, framesB;
    std::thread first([&] { renderFrames(a, framesA); });
    std::thread second([&] { renderFrames(b, framesB); });
    first.join();
    second.join();
    ASSERT_EQ(framesA.size(), size_t{kFrames});
    ASSERT_EQ(framesB.size(), size_t{kFrames});
    for (int t = 0; t < kFrames; ++t) {
        EXPECT_TRUE(samePixels(framesA[t], serialA[t])) << "first instance, frame " << t;
        EXPECT_TRUE(samePixels(framesB[t], serialB[t])) << "second instance, frame " << t;
    }
}

TEST_F(RenderStreamsTest, FrameSizesChangingWhileAnotherStreamsFramesAreQueued) {
    // Every render resizes the frame images that the other stream's queued
    // frame still uses.
    ofxhost::Instance& a = instanceWith(kSoftGrain, picture(160, 90));
    ofxhost::Instance& b = instanceWith(kGlowAndDetail, picture(96, 54));
    const ofxhost::ImageBuffer serialA = renderOn(a, nullptr), serialB = renderOn(b, nullptr);

    const Stream first, second;
    std::vector<ofxhost::ImageBuffer> framesA, framesB;
    for (int round = 0; round < 3; ++round) {
        framesA.push_back(renderOn(a, first.handle()));
        framesB.push_back(renderOn(b, second.handle()));
    }
    first.synchronize();
    second.synchronize();
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(samePixels(framesA[round], serialA)) << "round " << round;
        EXPECT_TRUE(samePixels(framesB[round], serialB)) << "round " << round;
    }
}

TEST_F(RenderStreamsTest, GrainSizeScrubbedWhileFramesAreQueued) {
    // Each new size remakes the grain grid and retunes its resampling while
    // the frames before are still queued on the same stream.
    ofxhost::Instance& instance = instanceWith(kSoftGrain, picture(96, 64));
    const std::vector<double> sizes{1.2, 0.6, 2.5, 0.9, 1.2};
    std::vector<ofxhost::ImageBuffer> serial;
    for (const double size : sizes) {
        instance.setParam("grain_grainSize", size);
        serial.push_back(renderOn(instance, nullptr));
    }
    const Stream stream;
    std::vector<ofxhost::ImageBuffer> frames;
    for (const double size : sizes) {
        instance.setParam("grain_grainSize", size);
        frames.push_back(renderOn(instance, stream.handle()));
    }
    stream.synchronize();
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_TRUE(samePixels(frames[i], serial[i])) << "size " << sizes[i];
}

TEST_F(RenderStreamsTest, ARenderWithoutAStreamHasFinishedWhenItReturns) {
    ofxhost::Instance& instance = instanceWith(kGlowAndDetail, picture(128, 72));
    const Stream stream;
    const ofxhost::ImageBuffer queued = renderOn(instance, stream.handle());
    stream.synchronize();
    // Read at once, without synchronising anything.
    EXPECT_TRUE(samePixels(renderOn(instance, nullptr), queued));
}

TEST_F(RenderStreamsTest, TheCallersCurrentDeviceIsRestored) {
    device::setDeviceCount(2);
    PAVO::gpu::Stream onFirstDevice = nullptr;
    ASSERT_EQ(PAVO::gpu::setDevice(0), PAVO::gpu::kSuccess);
    ASSERT_EQ(device::createStream(onFirstDevice), PAVO::gpu::kSuccess);
    ASSERT_EQ(PAVO::gpu::setDevice(1), PAVO::gpu::kSuccess);
    ofxhost::Instance& instance = instanceWith(kSoftGrain, picture(64, 32));
    for (int frame = 0; frame < 2; ++frame) {
        const ofxhost::ImageBuffer out = renderOn(instance, onFirstDevice);
        EXPECT_EQ(device::streamSynchronize(onFirstDevice), PAVO::gpu::kSuccess);
        int current = -1;
        EXPECT_EQ(PAVO::gpu::getDevice(current), PAVO::gpu::kSuccess);
        EXPECT_EQ(current, 1) << "after frame " << frame;
    }
    EXPECT_EQ(device::destroyStream(onFirstDevice), PAVO::gpu::kSuccess);
}

TEST_F(RenderStreamsTest, AFailedLaunchFailsTheRenderWithTheMessageOfItsError) {
    struct Case {
        int code;
        OfxStatus status;
        const char* message;
    };
    ofxhost::Instance& instance = instanceWith(kGlowAndDetail, picture(64, 32));
    const ofxhost::ImageBuffer good = renderOn(instance, nullptr);
    for (const Case& c : {Case{701, kOfxStatFailed, "GPU kernel resources exhausted."},
                          Case{209, kOfxStatFailed, "An unexpected GPU error occurred."},
                          Case{2, kOfxStatErrMemory, "Not enough GPU memory to process this image."}}) {
        const size_t boxes = count("[error] TESSALINE: Tessaline - GPU Memory Error\n");
        const size_t messages = count(c.message);
        device::failNextLaunches(1, c.code);
        ofxhost::RenderRequest request;
        request.path = ofxhost::RenderPath::Cuda;
        EXPECT_EQ(instance.render(request).status, c.status) << c.code;
        EXPECT_EQ(count("[error] TESSALINE: Tessaline - GPU Memory Error\n"), boxes + 1) << c.code;
        EXPECT_EQ(count(c.message), messages + 2) << c.code; // the log line and the message
        // The next frame renders again.
        EXPECT_TRUE(samePixels(renderOn(instance, nullptr), good)) << c.code;
    }
}

TEST_F(RenderStreamsTest, AnErrorLeftOnTheRenderThreadIsNotTheRendersOwn) {
    ofxhost::Instance& instance = instanceWith(kSoftGrain, picture(64, 32));
    const ofxhost::ImageBuffer good = renderOn(instance, nullptr);
    // The host's own failed call leaves the thread's last error set.
    ASSERT_EQ(PAVO::gpu::setDevice(7), PAVO::gpu::kErrorInvalidDevice);
    EXPECT_TRUE(samePixels(renderOn(instance, nullptr), good));
    EXPECT_EQ(count("invalid device ordinal"), 0u);
}

TEST_F(RenderStreamsTest, HostImagesWithPaddedRowsAndOtherBoundsRenderAsOnTheCpuPath) {
    // A source with a margin around the picture and padded rows; an output of
    // the picture's bounds with rows padded otherwise.
    constexpr int kWidth = 80, kHeight = 48, kMargin = 6;
    const ofxhost::ImageLayout sourceLayout{{-kMargin, -kMargin}, 48};
    const ofxhost::ImageLayout outputLayout{{0, 0}, 32};
    const auto renderPath = [&](ofxhost::RenderPath path) {
        ofxhost::Instance& instance =
            instanceWith(kGlowAndDetail, picture(kWidth + 2 * kMargin, kHeight + 2 * kMargin, sourceLayout));
        instance.setOutputLayout(kWidth, kHeight, outputLayout);
        ofxhost::RenderRequest request;
        request.path = path;
        EXPECT_EQ(instance.render(request).status, kOfxStatOK);
        return instance.takeOutputImage();
    };
    const ofxhost::ImageBuffer onCpu = renderPath(ofxhost::RenderPath::Cpu);
    const ofxhost::ImageBuffer onCuda = renderPath(ofxhost::RenderPath::Cuda);
    EXPECT_TRUE(testsupport::likeTheCpuPath(onCuda, onCpu));
    // The rows' padding is left as the host made it.
    for (int y = 0; y < kHeight; ++y) {
        const auto* padding = reinterpret_cast<const unsigned char*>(onCuda.pixel(kWidth - 1, y) + 4);
        for (size_t i = 0; i < outputLayout.rowPadding; ++i) ASSERT_EQ(padding[i], 0) << "row " << y;
    }
}

TEST_F(RenderStreamsTest, HostImagesWhosePixelsAreNotAlignedForFloat4RenderAsOnTheCpuPath) {
    // A GPU reads and writes whole float4 pixels only at multiples of 16 bytes:
    // such images go through packed copies.
    const ofxhost::ImageLayout unaligned{{0, 0}, 0, 4};
    const auto renderPath = [&](ofxhost::RenderPath path) {
        ofxhost::Instance& instance = instanceWith(kGlowAndDetail, picture(48, 24, unaligned));
        instance.setOutputLayout(48, 24, unaligned);
        ofxhost::RenderRequest request;
        request.path = path;
        EXPECT_EQ(instance.render(request).status, kOfxStatOK);
        return instance.takeOutputImage();
    };
    const ofxhost::ImageBuffer onCpu = renderPath(ofxhost::RenderPath::Cpu);
    EXPECT_TRUE(testsupport::likeTheCpuPath(renderPath(ofxhost::RenderPath::Cuda), onCpu));
}

TEST_F(RenderStreamsTest, APreviewLargerThanThePipelinesImagesFitsThem) {
    ofxhost::RenderRequest preview;
    preview.renderScale = {0.5, 0.5};
    // The preview as a pipeline made for it renders it.
    ofxhost::ImageBuffer alone = renderOn(instanceWith(kSoftGrain, picture(128, 64)), nullptr, 0, preview);
    host.reset();
    start();
    ofxhost::Instance& instance = instanceWith(kSoftGrain, picture(64, 32));
    renderOn(instance, nullptr);
    instance.setSourceImage(picture(128, 64));
    EXPECT_TRUE(samePixels(renderOn(instance, nullptr, 0, preview), alone));
}

TEST_F(RenderStreamsTest, WithoutAGpuThatRunsTheKernelsFramesRenderOnTheCpu) {
    const ofxhost::ImageBuffer onGpu = renderOn(instanceWith(kGlowAndDetail, picture(64, 32)), nullptr);
    host.reset();
    device::refuseKernelImages(true);
    start();
    PAVO::gpu::DeviceProperties refusing;
    ASSERT_EQ(PAVO::gpu::deviceProperties(0, refusing), PAVO::gpu::kSuccess);
    EXPECT_EQ(count("[warning] GPU #0 " + refusing.name + " (compute capability " + std::to_string(refusing.major) +
                    "." + std::to_string(refusing.minor) +
                    ") cannot run this build's kernels: frames render on the CPU.\n"),
              1u);
    ofxhost::Instance& instance = instanceWith(kGlowAndDetail, picture(64, 32));
    const ofxhost::RenderResult result = instance.render();
    EXPECT_EQ(result.status, kOfxStatOK);
    EXPECT_EQ(result.path, ofxhost::RenderPath::Cpu);
    EXPECT_TRUE(testsupport::likeTheCpuPath(onGpu, instance.outputImage()));
}

#if defined(TESSALINE_GPU_EMULATED)
TEST_F(RenderStreamsTest, AKernelThatFaultsFailsItsFrameAndLaterFramesRenderOnTheCpuRenderer) {
    ofxhost::Instance& instance = instanceWith(kGlowAndDetail, picture(64, 32));
    ofxhost::RenderRequest onCpu;
    onCpu.path = ofxhost::RenderPath::Cpu;
    ASSERT_EQ(instance.render(onCpu).status, kOfxStatOK);
    const ofxhost::ImageBuffer cpuFrame = instance.takeOutputImage();

    // The fault shows at the render's next call or, at the latest, when it
    // waits for its work, and fails it.
    device::faultNextKernels(1, PAVO::gpu::kErrorIllegalAddress);
    ofxhost::RenderRequest onGpu;
    onGpu.path = ofxhost::RenderPath::Cuda;
    EXPECT_EQ(instance.render(onGpu).status, kOfxStatFailed);
    // The log line and the message.
    EXPECT_EQ(count("CUDA Error: an illegal memory access was encountered in "), 2u);
    // The device keeps its error: later frames on the CUDA path come from the
    // CPU renderer, with one log line for all of them.
    for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(instance.render(onGpu).status, kOfxStatOK) << frame;
        EXPECT_TRUE(samePixels(instance.takeOutputImage(), cpuFrame)) << frame;
    }
    EXPECT_EQ(count("[error] GPU #0 failed for good (an illegal memory access was encountered): frames render on the "
                    "CPU from now on.\n"),
              1u);
}
#endif

} // namespace
