#pragma once
// How far a frame the GPU path renders may lie from the CPU path's frame of
// the same look: nowhere on the CPU runtime, which runs the same kernels for
// both; on the emulated CUDA device, as far as its multiply-adds, contracted
// as nvcc contracts them, move the result (the look renders' 2e-5).

#include <gtest/gtest.h>
#include <ofxhost/ImageBuffer.h>

#include <cmath>
#include <cstring>

namespace testsupport {

#if defined(TESSALINE_GPU_EMULATED)
inline constexpr float kGpuPathTolerance = 2e-5f;
#else
inline constexpr float kGpuPathTolerance = 0.f;
#endif

/// Whether every channel of `gpu` lies within kGpuPathTolerance of `cpu`
/// (bit for bit when it is 0; NaN where the other is NaN); else where not.
inline ::testing::AssertionResult likeTheCpuPath(const ofxhost::ImageBuffer& gpu, const ofxhost::ImageBuffer& cpu) {
    if (gpu.width() != cpu.width() || gpu.height() != cpu.height()) return ::testing::AssertionFailure() << "sizes";
    for (int y = 0; y < gpu.height(); ++y)
        for (int x = 0; x < gpu.width(); ++x)
            for (int c = 0; c < 4; ++c) {
                const float a = gpu.pixel(x, y)[c], b = cpu.pixel(x, y)[c];
                const bool close = kGpuPathTolerance == 0.f
                                       ? std::memcmp(&a, &b, sizeof a) == 0
                                       : (std::isnan(a) ? std::isnan(b) : std::abs(a - b) <= kGpuPathTolerance);
                if (!close)
                    return ::testing::AssertionFailure() << "at " << x << "," << y << " channel " << c << ": " << a
                                                         << " on the GPU path, " << b << " on the CPU path";
            }
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
