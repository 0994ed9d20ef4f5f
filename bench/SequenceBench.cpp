// tessaline-render on a UHD EXR sequence beside the render alone. The sequence
// reads frame i+1 and writes frame i-1 while frame i renders, so its frames per
// second should come close to those of the render alone; the read and write
// benchmarks show what the overlap has to hide.

#include "ImageFiles.h"
#include "Pipeline.h"
#include "RenderCommand.h"
#include "TestChart.h"

#include <ofxhost/Host.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kFrames = 8;

/// A hash of a pixel component as noise in [-0.01, 0.01].
float noise(int x, int y, int c) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
    h ^= static_cast<std::uint32_t>(c) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (static_cast<float>(h & 0xffffu) / 65535.0f - 0.5f) * 0.02f;
}

/// The chart with a fine per-pixel noise, so that the files compress like camera
/// footage rather than like flat patches.
ofxhost::ImageBuffer plate() {
    ofxhost::ImageBuffer image = render::makeTestChart(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) image.pixel(x, y)[c] += noise(x, y, c);
    return image;
}

/// A temporary folder with the input sequence: half-float RGB EXR files, as
/// cameras and scans deliver them. Removed when the program ends.
class Workspace {
public:
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "tessaline-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        const ofxhost::ImageBuffer image = plate();
        for (int frame = 1; frame <= kFrames; ++frame)
            render::writeImage(input(frame), image, {3, render::SampleType::Half, 16}).commit();
    }
    ~Workspace() { fs::remove_all(root_); }

    std::string input(int frame) const { return (root_ / ("in." + std::to_string(frame) + ".exr")).string(); }
    std::string inputPattern() const { return (root_ / "in.%d.exr").string(); }
    std::string output(int frame) const { return (root_ / ("out." + std::to_string(frame) + ".exr")).string(); }
    std::string outputPattern() const { return (root_ / "out.%d.exr").string(); }

private:
    fs::path root_;
};

const Workspace& workspace() {
    static const Workspace instance;
    return instance;
}

void countFrames(benchmark::State& state, int framesPerIteration) {
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * framesPerIteration, benchmark::Counter::kIsRate);
}

/// The render alone: frames already in memory, each at its own time.
void BM_RenderOnly(benchmark::State& state) {
    const ofxhost::ImageBuffer source = render::readImage(workspace().input(1)).image;
    ofxhost::Host host;
    if (!host.load(TESSALINE_BUNDLE_DIR).ok()) {
        state.SkipWithError("the bundle does not load");
        return;
    }
    ofxhost::Instance& instance = host.createInstance();
    ofxhost::RenderRequest request;
    for (auto _ : state) {
        state.PauseTiming();
        ofxhost::ImageBuffer frame = source;
        state.ResumeTiming();
        instance.setSourceImage(std::move(frame));
        request.time += 1.0;
        if (instance.render(request).status != kOfxStatOK) state.SkipWithError("the render failed");
        benchmark::DoNotOptimize(instance.takeOutputImage());
    }
    countFrames(state, 1);
}

void BM_ReadExr(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(render::readImage(workspace().input(1)));
    countFrames(state, 1);
}

void BM_WriteExr(benchmark::State& state) {
    const ofxhost::ImageBuffer image = render::readImage(workspace().input(1)).image;
    for (auto _ : state) render::writeImage(workspace().output(1), image, {3, render::SampleType::Half, 16}).commit();
    countFrames(state, 1);
}

/// tessaline-render over the whole sequence, files to files.
void BM_ExrSequence(benchmark::State& state) {
    const std::vector<std::string> arguments = {"--quiet",
                                                "--bundle",
                                                TESSALINE_BUNDLE_DIR,
                                                "--frames",
                                                "1-" + std::to_string(kFrames),
                                                workspace().inputPattern(),
                                                workspace().outputPattern()};
    for (auto _ : state) {
        std::ostringstream out, err;
        if (render::run(arguments, out, err) != 0) state.SkipWithError(err.str().c_str());
    }
    countFrames(state, kFrames);
}

/// The pipeline alone, with stages that wait rather than compute, as reading
/// and writing do on network storage: 60 ms to read, 200 ms to render and
/// 80 ms to write a frame. Overlapped, a frame takes the render's 200 ms
/// (5 frames/s) instead of 340 ms.
void BM_PipelineOverlap(benchmark::State& state) {
    const auto wait = [](int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); };
    for (auto _ : state) {
        render::runPipeline(
            kFrames,
            [&](std::size_t i) {
                wait(60);
                return i;
            },
            [&](std::size_t i, std::size_t) {
                wait(200);
                return i;
            },
            [&](std::size_t, std::size_t) { wait(80); });
    }
    countFrames(state, kFrames);
}

BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ReadExr)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_WriteExr)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ExrSequence)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PipelineOverlap)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    render::keepFrameMemory(); // as tessaline-render does
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
