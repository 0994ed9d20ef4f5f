// Benchmarks of the kernels on the CPU runtime at 3840 × 2160 RGBA float (the
// texture stages also at 1920 × 1080), on one and on two threads, each thread
// count beside a copy of the frame on as many threads: a stage's time is read
// as a multiple of that copy.

#include "BenchSupport.h"

#include <cstring>

namespace {

/// A frame's copy on the runtime's threads, each copying its band of rows.
void copyFrame(benchmark::State& state, int width, int height, int threads) {
    bench::useThreads(threads);
    const PAVO::TexSurf source(0, width, height, 4), destination(0, width, height, 4);
    const float4* from = source.texture<float4>().handle;
    float4* to = destination.surface<float4>().handle;
    const size_t rowBytes = PAVO::TexSurf::bytesFor(width, 1, 4);
    for (auto _ : state) {
        PAVO::gpu::cpu::parallelRows(height, [&](int begin, int end) {
            const size_t offset = static_cast<size_t>(begin) * static_cast<size_t>(width);
            std::memcpy(to + offset, from + offset, rowBytes * static_cast<size_t>(end - begin));
        });
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const int threads : {1, 2}) {
        for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
            bench::add("copy" + bench::sizeSuffix(width, height, threads), copyFrame, width, height, threads);
        bench::addFrameStageBenchmarks(threads);
        bench::addFilterBenchmarks(threads);
        bench::addTextureStageBenchmarks(threads);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
