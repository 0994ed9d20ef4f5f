#pragma once
// What the benchmarks share: one UHD RGBA float frame with a varied picture
// and the filter pool, the thread count switch, and registration with the
// unit and timing every figure uses.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/Filters/SpatialFilterPool.h"
#include "common/GPU/TexSurf.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

inline constexpr int kWidth = 3840;
inline constexpr int kHeight = 2160;

/// One UHD frame: a source with a varied picture (colours in and beyond the
/// camera gamuts), a destination and the filter pool.
struct Frame {
    PAVO::SpatialFilterPool pool{0};
    PAVO::TexSurf source{0, kWidth, kHeight, 4};
    PAVO::TexSurf destination{0, kWidth, kHeight, 4};

    Frame() {
        const auto pixels = source.surface<float4>();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.write(x, y,
                             make_float4(float(x % 97) / 97.f, float(y % 89) / 89.f, float((x + y) % 13) / 13.f, 1.f));
    }
    /// The images as the host's packed buffers (the CPU runtime keeps them so).
    const float4* sourcePixels() const { return source.texture<float4>().handle; }
    float4* destinationPixels() const { return destination.surface<float4>().handle; }
};

inline Frame& frame() {
    static Frame f;
    return f;
}

/// Counts one frame's bytes per iteration.
inline void reportFrames(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(PAVO::TexSurf::bytesFor(kWidth, kHeight, 4)));
}

/// "/<width>x<height>/threads:<threads>". (Appended piece by piece: GCC 12 at
/// -O3 misreads a chain of + on strings as an overlapping copy.)
inline std::string sizeSuffix(int width, int height, int threads) {
    std::string suffix = "/";
    suffix += std::to_string(width);
    suffix += "x";
    suffix += std::to_string(height);
    suffix += "/threads:";
    suffix += std::to_string(threads);
    return suffix;
}

/// Switches the runtime to `threads` (restarting its workers only on a change).
inline void useThreads(int threads) {
    if (PAVO::gpu::cpu::threadCount() != static_cast<unsigned>(threads))
        PAVO::gpu::cpu::setThreadCount(static_cast<unsigned>(threads));
}

template <class... Args>
void add(const std::string& name, void (*body)(benchmark::State&, Args...), Args... args) {
    benchmark::RegisterBenchmark(name.c_str(), body, args...)->Unit(benchmark::kMillisecond)->UseRealTime();
}

/// Each file's benchmarks for `threads` threads; all one-thread runs come
/// first, so that the thread count changes once.
void addFilterBenchmarks(int threads);
void addFrameStageBenchmarks(int threads);
void addTextureStageBenchmarks(int threads);

} // namespace bench
