// GPU images, launches and errors on the CPU runtime.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/DeviceWork.h"
#include "common/GPU/GpuErrors.h"
#include "common/GPU/Hosted/Testing.h"
#include "common/GPU/Kernel/CopyKernels.h"
#include "common/GPU/Kernel/PixelMap.h"
#include "common/GPU/Launch.h"
#include "common/GPU/TexSurf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

using PAVO::TexSurf;

/// Fills a 4-channel image with the tracer (x, y, x + 10y, 1).
void fillTracer(const TexSurf& image) {
    const auto surface = image.surface<float4>();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            surface.write(x, y, make_float4(float(x), float(y), float(x + 10 * y), 1.f));
}

TEST(TexSurf, TexelsReadExactlyAndEdgesClamp) {
    TexSurf image(0, 5, 3, 4);
    fillTracer(image);
    const auto texture = image.texture<float4>();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(texture.texel(x, y).z, float(x + 10 * y)) << x << "," << y;
    // Beyond the edge: the edge pixel.
    EXPECT_EQ(texture.texel(-1, -1).z, 0.f);
    EXPECT_EQ(texture.texel(9, 2).z, float(4 + 10 * 2));
    EXPECT_EQ(texture.texel(-3, 7).z, float(0 + 10 * 2));
}

TEST(TexSurf, ReallocationReplacesTheMemory) {
    const size_t before = PAVO::gpu::testing::usedBytes();
    TexSurf image(0, 64, 32, 4);
    EXPECT_EQ(PAVO::gpu::testing::usedBytes() - before, 64u * 32 * 4 * sizeof(float));
    image.allocate(0, 16, 8, 1);
    EXPECT_EQ(PAVO::gpu::testing::usedBytes() - before, 16u * 8 * sizeof(float));
    image.free();
    EXPECT_EQ(PAVO::gpu::testing::usedBytes(), before);
}

TEST(TexSurf, ExhaustedMemoryThrowsWithTheUserMessage) {
    PAVO::gpu::testing::failNextAllocations(1);
    try {
        TexSurf image(0, 8, 8, 4);
        FAIL() << "no exception";
    } catch (const PAVO::CudaMemoryException& e) {
        EXPECT_EQ(e.code(), 2);
        EXPECT_EQ(e.userMessage(), "Not enough GPU memory to process this image.");
        EXPECT_EQ(
            std::string(e.what()).rfind("CUDA Error: out of memory in TexSurf::allocate cudaMallocArray failed (", 0),
            0u);
    }
    TexSurf next(0, 8, 8, 4); // only the one allocation failed
    EXPECT_TRUE(next.allocated());
}

TEST(CudaMemoryException, UserMessagesByCode) {
    for (const auto& [code, message] :
         std::vector<std::pair<int, std::string>>{{2, "Not enough GPU memory to process this image."},
                                                  {101, "Invalid GPU device."},
                                                  {701, "GPU kernel resources exhausted."},
                                                  {999, "An unexpected GPU error occurred."}})
        EXPECT_EQ(PAVO::CudaMemoryException(code, "", "f.cu", 1).userMessage(), message) << code;
    EXPECT_EQ(PAVO::CudaMemoryException(2, "", "f.cu", 1, "own words").userMessage(), "own words");
}

/// Counts the runs of each pixel of a width-wide grid.
struct k_countRuns {
    int width;
    std::atomic<int>* runs;

    void operator()(int x, int y) const { runs[size_t(y) * width + x].fetch_add(1, std::memory_order_relaxed); }
};

TEST(Launch, EveryPixelRunsOnceOnAnyThreadCount) {
    const int width = 37, height = 23;
    for (unsigned threads : {1u, 2u, 3u, 2u, 1u, 3u}) {
        PAVO::gpu::cpu::setThreadCount(threads);
        std::vector<std::atomic<int>> runs(width * height);
        PAVO::gpu::launch2D(nullptr, width, height, k_countRuns{width, runs.data()});
        for (int i = 0; i < width * height; ++i)
            ASSERT_EQ(runs[i].load(), 1) << "pixel " << i << ", " << threads << " threads";
    }
}

TEST(ParallelRows, EveryRowIsInExactlyOneBand) {
    for (const unsigned threads : {2u, 3u, 8u}) {
        PAVO::gpu::cpu::setThreadCount(threads);
        for (const int rows : {1, 2, 7, 64, 2161}) {
            std::vector<std::atomic<int>> runs(rows);
            std::atomic<int> badBands{0};
            PAVO::gpu::cpu::parallelRows(rows, [&](int begin, int end) {
                if (begin < 0 || begin >= end || end > rows) ++badBands;
                for (int r = std::max(begin, 0); r < std::min(end, rows); ++r) ++runs[r];
            });
            EXPECT_EQ(badBands.load(), 0) << rows << " rows, " << threads << " threads";
            for (int r = 0; r < rows; ++r)
                ASSERT_EQ(runs[r].load(), 1) << "row " << r << " of " << rows << ", " << threads << " threads";
        }
    }
}

/// A map whose every output channel depends on a different input channel
/// and on the pixel's place: a channel or pixel out of place shows.
struct MixChannels {
    TESSALINE_DEVICE float4 operator()(int x, int y, const float4& a) const {
        return make_float4(a.w, a.z + 1000.f * float(x), a.y, a.x - 1000.f * float(y));
    }
    TESSALINE_DEVICE float4 operator()(int x, int y, const float4& a, const float4& b) const {
        return make_float4(a.x - b.w, a.y * b.z, b.y + float(x), a.w + b.x + float(y));
    }
};

TEST(Launch, PixelMapsMakeEveryPixelFromItsOwnInputPixels) {
    // Widths below, at and across the row loop's sixteen-pixel chunks.
    for (const int width : {5, 16, 37}) {
        const int height = 3;
        TexSurf first(0, width, height, 4), out(0, width, height, 4);
        fillTracer(first);
        std::vector<float4> packed(width * height);
        for (int i = 0; i < width * height; ++i) packed[i] = make_float4(0.5f * i, -1.f * i, 2.f * i + 1.f, 3.f);
        const PAVO::gpu::PackedImage<const float4> second{packed.data(), width, height};

        PAVO::gpu::launch2D(nullptr, width, height, PAVO::gpu::pixelMap(MixChannels{}, out.surface<float4>(), second));
        const auto written = out.surface<float4>();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const float4 p = packed[y * width + x], got = written.read(x, y);
                ASSERT_EQ(got.x, p.w) << width << ": " << x << "," << y;
                ASSERT_EQ(got.y, p.z + 1000.f * x) << width << ": " << x << "," << y;
                ASSERT_EQ(got.z, p.y) << width << ": " << x << "," << y;
                ASSERT_EQ(got.w, p.x - 1000.f * y) << width << ": " << x << "," << y;
            }

        PAVO::gpu::launch2D(nullptr, width, height,
                            PAVO::gpu::pixelMap(MixChannels{}, out.surface<float4>(), first.surface<float4>(), second));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // first holds the tracer (x, y, x + 10y, 1).
                const float4 p = packed[y * width + x], got = written.read(x, y);
                ASSERT_EQ(got.x, float(x) - p.w) << width << ": " << x << "," << y;
                ASSERT_EQ(got.y, float(y) * p.z) << width << ": " << x << "," << y;
                ASSERT_EQ(got.z, p.y + float(x)) << width << ": " << x << "," << y;
                ASSERT_EQ(got.w, 1.f + p.x + float(y)) << width << ": " << x << "," << y;
            }
    }
}

TEST(Launch, GridsAGpuRefusesFailWithItsErrorAndRunNothing) {
    std::vector<std::atomic<int>> runs(1);
    EXPECT_EQ(PAVO::gpu::lastError(), PAVO::gpu::kSuccess);
    PAVO::gpu::runGrid(nullptr, 1, PAVO::gpu::cpu::kMaxLaunchRows + 1, k_countRuns{1, runs.data()});
    EXPECT_EQ(PAVO::gpu::lastError(), PAVO::gpu::kErrorInvalidConfiguration);
    EXPECT_EQ(PAVO::gpu::lastError(), PAVO::gpu::kSuccess); // reading clears it
    EXPECT_EQ(runs[0].load(), 0);
}

TEST(Launch, AFailedLaunchIsLoggedAndThrownWithItsCode) {
    std::vector<std::atomic<int>> runs(1);
    PAVO::gpu::testing::failNextLaunches(1, PAVO::gpu::kErrorLaunchOutOfResources);
    try {
        PAVO::gpu::launch2D(nullptr, 1, 1, k_countRuns{1, runs.data()});
        FAIL() << "no exception";
    } catch (const PAVO::CudaMemoryException& e) {
        EXPECT_EQ(e.code(), PAVO::gpu::kErrorLaunchOutOfResources);
        EXPECT_EQ(e.userMessage(), "GPU kernel resources exhausted.");
    }
    EXPECT_EQ(PAVO::gpu::lastError(), PAVO::gpu::kSuccess); // consumed by the check
    EXPECT_EQ(runs[0].load(), 0);
    PAVO::gpu::launch2D(nullptr, 1, 1, k_countRuns{1, runs.data()}); // only the one launch failed
    EXPECT_EQ(runs[0].load(), 1);
}

TEST(GpuErrors, ACheckedFailureIsNoLongerTheThreadsLastError) {
    const int code = PAVO::gpu::setDevice(99);
    EXPECT_EQ(code, PAVO::gpu::kErrorInvalidDevice);
    TESSALINE_CHECK_GPU(code);
    EXPECT_EQ(PAVO::gpu::lastError(), PAVO::gpu::kSuccess);
}

TEST(TexSurf, SizesAGpuRefusesAreRefused) {
    for (const auto& [width, height] : {std::pair{0, 4}, {4, 0}, {32769, 4}, {4, 32769}}) {
        try {
            TexSurf image(0, width, height, 4);
            ADD_FAILURE() << width << " x " << height << " was allocated";
        } catch (const PAVO::CudaMemoryException& e) {
            EXPECT_EQ(e.code(), PAVO::gpu::kErrorInvalidValue) << width << " x " << height;
        }
    }
}

// ------------------------------------------------------------ the asynchronous mode

/// The CPU runtime in its asynchronous mode for a test's length.
class AsyncRuntime : public ::testing::Test {
protected:
    void SetUp() override {
        wasAsynchronous_ = PAVO::gpu::cpu::asynchronous();
        PAVO::gpu::cpu::setAsynchronous(true);
    }
    void TearDown() override { PAVO::gpu::cpu::setAsynchronous(wasAsynchronous_); }

    /// Made for the test and destroyed at its end.
    PAVO::gpu::Stream newStream() {
        PAVO::gpu::Stream stream = nullptr;
        EXPECT_EQ(PAVO::gpu::testing::createStream(stream), PAVO::gpu::kSuccess);
        streams_.emplace_back(stream, &PAVO::gpu::testing::destroyStream);
        return stream;
    }

private:
    bool wasAsynchronous_ = false;
    std::vector<std::unique_ptr<void, int (*)(PAVO::gpu::Stream)>> streams_;
};

/// Work queued behind a closed gate waits until the test opens it.
class Gate {
public:
    /// Queues a wait for the gate on `stream`.
    void queueOn(PAVO::gpu::Stream stream) {
        EXPECT_EQ(PAVO::gpu::cpu::enqueue(stream, [opened = opened_] { opened.wait(); }), PAVO::gpu::kSuccess);
    }
    void open() { open_.set_value(); }

private:
    std::promise<void> open_;
    std::shared_future<void> opened_ = open_.get_future().share();
};

/// Appends what ran, in the order it ran.
struct RunOrder {
    std::mutex mutex;
    std::vector<int> order;

    std::function<void()> item(int n) {
        return [this, n] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(n);
        };
    }
};

TEST_F(AsyncRuntime, ALaunchReturnsBeforeItRunsAndAStreamRunsInOrder) {
    const PAVO::gpu::Stream stream = newStream();
    Gate gate;
    gate.queueOn(stream);
    std::vector<std::atomic<int>> runs(1);
    PAVO::gpu::launch2D(stream, 1, 1, k_countRuns{1, runs.data()});
    RunOrder ran;
    for (int n = 0; n < 3; ++n) PAVO::gpu::cpu::enqueue(stream, ran.item(n));
    EXPECT_EQ(runs[0].load(), 0);
    gate.open();
    EXPECT_EQ(PAVO::gpu::testing::streamSynchronize(stream), PAVO::gpu::kSuccess);
    EXPECT_EQ(runs[0].load(), 1);
    EXPECT_EQ(ran.order, (std::vector<int>{0, 1, 2}));
}

TEST_F(AsyncRuntime, AStreamMadeToWaitOnAnEventRunsItsLaterWorkAfterTheEventsWork) {
    const PAVO::gpu::Stream first = newStream(), second = newStream();
    Gate gate;
    gate.queueOn(first);
    RunOrder ran;
    PAVO::gpu::cpu::enqueue(first, ran.item(1));
    PAVO::gpu::Event event = nullptr;
    ASSERT_EQ(PAVO::gpu::createEvent(event), PAVO::gpu::kSuccess);
    ASSERT_EQ(PAVO::gpu::recordEvent(event, first), PAVO::gpu::kSuccess);
    ASSERT_EQ(PAVO::gpu::streamWaitEvent(second, event), PAVO::gpu::kSuccess);
    PAVO::gpu::cpu::enqueue(second, ran.item(2));
    PAVO::gpu::Event unrecorded = nullptr;
    ASSERT_EQ(PAVO::gpu::createEvent(unrecorded), PAVO::gpu::kSuccess);
    EXPECT_EQ(PAVO::gpu::eventQuery(unrecorded), PAVO::gpu::kSuccess);
    EXPECT_EQ(PAVO::gpu::eventQuery(event), PAVO::gpu::kErrorNotReady);
    EXPECT_EQ(PAVO::gpu::lastError(), PAVO::gpu::kSuccess); // not ready is no error
    gate.open();
    EXPECT_EQ(PAVO::gpu::eventSynchronize(event), PAVO::gpu::kSuccess);
    EXPECT_EQ(PAVO::gpu::testing::streamSynchronize(second), PAVO::gpu::kSuccess);
    EXPECT_EQ(ran.order, (std::vector<int>{1, 2}));
    PAVO::gpu::destroyEvent(event);
    PAVO::gpu::destroyEvent(unrecorded);
}

TEST_F(AsyncRuntime, TheDefaultStreamWaitsForTheOtherStreamsAndTheyWaitForIt) {
    const PAVO::gpu::Stream first = newStream(), second = newStream();
    Gate gate;
    gate.queueOn(first);
    RunOrder ran;
    PAVO::gpu::cpu::enqueue(first, ran.item(1));
    PAVO::gpu::cpu::enqueue(nullptr, ran.item(2));
    PAVO::gpu::cpu::enqueue(second, ran.item(3));
    gate.open();
    EXPECT_EQ(PAVO::gpu::testing::streamSynchronize(second), PAVO::gpu::kSuccess);
    EXPECT_EQ(ran.order, (std::vector<int>{1, 2, 3}));
}

TEST_F(AsyncRuntime, MemoryFreedInStreamOrderIsFreedWhenTheStreamReachesTheFree) {
    const PAVO::gpu::Stream stream = newStream();
    const size_t before = PAVO::gpu::testing::usedBytes();
    void* buffer = nullptr;
    ASSERT_EQ(PAVO::gpu::mallocAsync(&buffer, 4096, stream), PAVO::gpu::kSuccess);
    Gate gate;
    gate.queueOn(stream);
    ASSERT_EQ(PAVO::gpu::freeAsync(buffer, stream), PAVO::gpu::kSuccess);
    EXPECT_EQ(PAVO::gpu::testing::usedBytes(), before + 4096);
    gate.open();
    EXPECT_EQ(PAVO::gpu::testing::streamSynchronize(stream), PAVO::gpu::kSuccess);
    EXPECT_EQ(PAVO::gpu::testing::usedBytes(), before);
}

TEST_F(AsyncRuntime, DestroyingAStreamLetsItsWorkFinish) {
    PAVO::gpu::Stream stream = nullptr;
    ASSERT_EQ(PAVO::gpu::testing::createStream(stream), PAVO::gpu::kSuccess);
    Gate gate;
    gate.queueOn(stream);
    RunOrder ran;
    PAVO::gpu::cpu::enqueue(stream, ran.item(1));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.open();
    });
    EXPECT_EQ(PAVO::gpu::testing::destroyStream(stream), PAVO::gpu::kSuccess);
    opener.join();
    EXPECT_EQ(ran.order, (std::vector<int>{1}));
    EXPECT_EQ(PAVO::gpu::cpu::enqueue(stream, ran.item(2)), PAVO::gpu::kErrorInvalidResourceHandle);
    EXPECT_EQ(PAVO::gpu::lastError(), PAVO::gpu::kErrorInvalidResourceHandle);
}

TEST_F(AsyncRuntime, ImagesReleasedWhileWorkIsQueuedAreFreedOnceItIsDone) {
    const PAVO::gpu::Stream stream = newStream();
    const size_t before = PAVO::gpu::testing::usedBytes();
    const size_t bytes = TexSurf::bytesFor(32, 32, 4);
    Gate gate;
    PAVO::gpu::beginWork(0, stream);
    auto during = std::make_unique<TexSurf>(0, 32, 32, 4);
    gate.queueOn(stream);
    during.reset(); // released during the work: kept until its end
    PAVO::gpu::endWork(0, stream);
    auto between = std::make_unique<TexSurf>(0, 32, 32, 4);
    between.reset(); // released between renders: kept until the last one's work is done
    EXPECT_EQ(PAVO::gpu::testing::usedBytes(), before + 2 * bytes);
    PAVO::gpu::beginWork(0, stream); // the gate is closed: nothing is done yet
    PAVO::gpu::endWork(0, stream);
    EXPECT_EQ(PAVO::gpu::testing::usedBytes(), before + 2 * bytes);
    gate.open();
    PAVO::gpu::finishWork(0);
    EXPECT_EQ(PAVO::gpu::testing::usedBytes(), before);
    TexSurf idle(0, 32, 32, 4);
    idle.free(); // no work queued: freed at once
    EXPECT_EQ(PAVO::gpu::testing::usedBytes(), before);
}

#if defined(TESSALINE_STRICT_GPU)
TEST(StrictRuntime, NewImagesHoldNaN) {
    // As a fresh CUDA array holds no defined values: a read of what nothing wrote shows.
    const TexSurf image(0, 3, 2, 4);
    const auto texture = image.texture<float4>();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_TRUE(std::isnan(texture.texel(x, y).x)) << x << "," << y;
}

/// Writes 1 through the surface, then reads the same pixel through the texture.
struct k_writeThenRead {
    PAVO::gpu::Texture<float> texture;
    PAVO::gpu::Surface<float> surface;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        surface.write(x, y, 1.f);
        (void)texture.texel(x, y);
    }
};

TEST(StrictRuntimeDeathTest, ALaunchThatReadsThroughATextureWhatItWroteStops) {
    // A GPU's texture may still give the value from before the launch.
    const TexSurf image(0, 4, 2, 1);
    EXPECT_DEATH(PAVO::gpu::launch2D(nullptr, 4, 2, k_writeThenRead{image.texture<float>(), image.surface<float>()}),
                 "read through its texture at \\(0, 0\\) after the same launch wrote it");
}

TEST(StrictRuntimeDeathTest, AnAccessOutsideAnImageStopsWithItsCoordinates) {
    const TexSurf image(0, 5, 3, 1);
    const auto surface = image.surface<float>();
    EXPECT_DEATH(surface.write(5, 0, 1.f), "access at \\(5, 0\\) outside its 5 x 3 pixels");
    EXPECT_DEATH(surface.read(0, -1), "access at \\(0, -1\\) outside its 5 x 3 pixels");
}
#endif

} // namespace
