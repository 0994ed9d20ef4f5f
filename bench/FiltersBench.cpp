// The spatial filters and a per-pixel texture copy on the CPU runtime.

#include "BenchSupport.h"

#include "common/GPU/Filters/GaussianFilter.h"
#include "common/GPU/Filters/LanczosFilter.h"
#include "common/GPU/Kernel/CopyKernels.h"
#include "common/GPU/Launch.h"

namespace bench {

namespace {

using namespace PAVO;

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

} // namespace

void addFilterBenchmarks(int threads) {
    const std::string suffix = "/threads:" + std::to_string(threads);
    add("TextureToSurface" + suffix, textureToSurface, threads);
    for (const float sigma : {1.f, 4.f, 10.f, 19.9f, 20.f, 40.f})
        add("Gaussian/sigma:" + std::to_string(sigma).substr(0, 4) + suffix, gaussian, sigma, threads);
    for (const float scale : {1.2f, 0.5f})
        add("Lanczos/scale:" + std::to_string(scale).substr(0, 3) + suffix, lanczos, scale, threads);
}

} // namespace bench
