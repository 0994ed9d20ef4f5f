// Benchmarks of the kernels on the CPU runtime at 3840 × 2160 RGBA float, on
// one and two threads, beside a plain memcpy of the same image.

#include "BenchSupport.h"

#include <cstring>

namespace {

void memcpyFrame(benchmark::State& state) {
    bench::Frame& f = bench::frame();
    const size_t bytes = PAVO::TexSurf::bytesFor(bench::kWidth, bench::kHeight, 4);
    for (auto _ : state) {
        std::memcpy(f.destinationPixels(), f.sourcePixels(), bytes);
        benchmark::ClobberMemory();
    }
    bench::reportFrames(state);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::add("memcpy", memcpyFrame);
    for (const int threads : {1, 2}) {
        bench::addFrameStageBenchmarks(threads);
        bench::addFilterBenchmarks(threads);
        bench::addTextureStageBenchmarks(threads);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
