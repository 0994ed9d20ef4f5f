// GPU images, launches and errors on the CPU runtime.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/CopyKernels.h"
#include "common/GPU/GpuErrors.h"
#include "common/GPU/Launch.h"
#include "common/GPU/TexSurf.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST(TexSurf, TexelCentresReadExactlyAndEdgesClamp) {
    TexSurf image(0, 5, 3, 4);
    fillTracer(image);
    const auto texture = image.texture<float4>();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const float4 v = texture.sample((x + 0.5f) / 5, (y + 0.5f) / 3);
            EXPECT_EQ(v.z, float(x + 10 * y)) << x << "," << y;
        }
    // Beyond the edge: the edge pixel. Halfway between two texels: their mean.
    EXPECT_EQ(texture.sample(-1.f, -1.f).z, 0.f);
    EXPECT_EQ(texture.sample(2.f, 2.f).z, float(4 + 10 * 2));
    EXPECT_FLOAT_EQ(texture.sample(1.0f / 5, 0.5f / 3).x, 0.5f);
    EXPECT_EQ(texture.texel(-3, 7).z, float(0 + 10 * 2));
}

TEST(TexSurf, ReallocationReplacesTheMemory) {
    const size_t before = PAVO::gpu::cpu::usedBytes();
    TexSurf image(0, 64, 32, 4);
    EXPECT_EQ(PAVO::gpu::cpu::usedBytes() - before, 64u * 32 * 4 * sizeof(float));
    image.allocate(0, 16, 8, 1);
    EXPECT_EQ(PAVO::gpu::cpu::usedBytes() - before, 16u * 8 * sizeof(float));
    image.free();
    EXPECT_EQ(PAVO::gpu::cpu::usedBytes(), before);
}

TEST(TexSurf, ExhaustedMemoryThrowsWithTheUserMessage) {
    PAVO::gpu::cpu::failNextAllocations(1);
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

TEST(Launch, GridsAGpuRefusesFailWithItsErrorAndRunNothing) {
    std::vector<std::atomic<int>> runs(1);
    EXPECT_EQ(PAVO::gpu::lastError(), PAVO::gpu::kSuccess);
    PAVO::gpu::runGrid(nullptr, 1, PAVO::gpu::cpu::kMaxLaunchRows + 1, k_countRuns{1, runs.data()});
    EXPECT_EQ(PAVO::gpu::lastError(), PAVO::gpu::kErrorInvalidConfiguration);
    EXPECT_EQ(PAVO::gpu::lastError(), PAVO::gpu::kSuccess); // reading clears it
    EXPECT_EQ(runs[0].load(), 0);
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

#if defined(TESSALINE_STRICT_GPU)
TEST(StrictRuntimeDeathTest, AnAccessOutsideAnImageStopsWithItsCoordinates) {
    const TexSurf image(0, 5, 3, 1);
    const auto surface = image.surface<float>();
    EXPECT_DEATH(surface.write(5, 0, 1.f), "access at \\(5, 0\\) outside its 5 x 3 pixels");
    EXPECT_DEATH(surface.read(0, -1), "access at \\(0, -1\\) outside its 5 x 3 pixels");
}
#endif

} // namespace
