// The spatial filters and a per-pixel pass on the CPU runtime at 3840 × 2160
// RGBA float, on one and two threads, beside a plain memcpy of the same image.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/CopyKernels.h"
#include "common/GPU/Filters/GaussianFilter.h"
#include "common/GPU/Filters/LanczosFilter.h"
#include "common/GPU/Launch.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

using namespace PAVO;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

/// One UHD frame with a varied picture, its destination and the filter pool.
struct Frame {
    SpatialFilterPool pool{0};
    TexSurf source{0, kWidth, kHeight, 4};
    TexSurf destination{0, kWidth, kHeight, 4};

    Frame() {
        const auto pixels = source.surface<float4>();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.write(x, y, make_float4(float(x % 97) / 97.f, float(y % 89) / 89.f, float((x + y) % 13), 1.f));
    }
};

Frame& frame() {
    static Frame f;
    return f;
}

void reportFrames(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(TexSurf::bytesFor(kWidth, kHeight, 4)));
}

/// Switches the runtime to `threads` (restarting its workers only on a change).
void useThreads(int threads) {
    if (gpu::cpu::threadCount() != static_cast<unsigned>(threads))
        gpu::cpu::setThreadCount(static_cast<unsigned>(threads));
}

void memcpyFrame(benchmark::State& state) {
    Frame& f = frame();
    const size_t bytes = TexSurf::bytesFor(kWidth, kHeight, 4);
    for (auto _ : state) {
        std::memcpy(f.destination.surface<float4>().handle, f.source.texture<float4>().handle, bytes);
        benchmark::ClobberMemory();
    }
    reportFrames(state);
}

void textureToSurface(benchmark::State& state, int threads) {
    useThreads(threads);
    Frame& f = frame();
    const k_write_TextureToSurface copy{f.source.texture<float4>(), f.destination.surface<float4>()};
    for (auto _ : state) {
        gpu::launch2D(nullptr, kWidth, kHeight, copy);
        benchmark::ClobberMemory();
    }
    reportFrames(state);
}

void gaussian(benchmark::State& state, float sigma, int threads) {
    useThreads(threads);
    Frame& f = frame();
    const GaussianFilter blur(0, f.pool, kWidth, kHeight, sigma, 4);
    for (auto _ : state) {
        blur.apply(nullptr, f.source, f.destination);
        benchmark::ClobberMemory();
    }
    reportFrames(state);
}

void lanczos(benchmark::State& state, float scale, int threads) {
    useThreads(threads);
    Frame& f = frame();
    const LanczosFilter resample(0, f.pool, kWidth, kHeight, make_float2(scale, scale), 4);
    for (auto _ : state) {
        resample.apply(nullptr, f.destination);
        benchmark::ClobberMemory();
    }
    reportFrames(state);
}

template <class... Args>
void add(const std::string& name, void (*body)(benchmark::State&, Args...), Args... args) {
    benchmark::RegisterBenchmark(name.c_str(), body, args...)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    add("memcpy", memcpyFrame);
    // All one-thread runs first, so that the thread count changes once.
    for (const int threads : {1, 2}) {
        const std::string suffix = "/threads:" + std::to_string(threads);
        add("TextureToSurface" + suffix, textureToSurface, threads);
        for (const float sigma : {1.f, 4.f, 10.f, 19.9f, 20.f, 40.f})
            add("Gaussian/sigma:" + std::to_string(sigma).substr(0, 4) + suffix, gaussian, sigma, threads);
        for (const float scale : {1.2f, 0.5f})
            add("Lanczos/scale:" + std::to_string(scale).substr(0, 3) + suffix, lanczos, scale, threads);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
