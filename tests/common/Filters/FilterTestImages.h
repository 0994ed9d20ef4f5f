#pragma once
// Reading and writing the pixels of GPU images in filter tests (the CPU
// runtime keeps them in host memory), and test patterns.

#include "common/GPU/TexSurf.h"

#include <cmath>
#include <vector>

namespace filters_test {

/// Channel c of a pixel, for pixels of 1, 2 or 4 floats.
inline float channel(float v, int) { return v; }
inline float channel(const float2& v, int c) { return c == 0 ? v.x : v.y; }
inline float channel(const float4& v, int c) { return c == 0 ? v.x : (c == 1 ? v.y : (c == 2 ? v.z : v.w)); }

template <class T>
T pixelFromChannels(const float* c);
template <>
inline float pixelFromChannels<float>(const float* c) {
    return c[0];
}
template <>
inline float2 pixelFromChannels<float2>(const float* c) {
    return make_float2(c[0], c[1]);
}
template <>
inline float4 pixelFromChannels<float4>(const float* c) {
    return make_float4(c[0], c[1], c[2], c[3]);
}

template <class T>
constexpr int channelsOf() {
    return static_cast<int>(sizeof(T) / sizeof(float));
}

/// Channel c of a pattern that exposes wrong indices and channel mix-ups:
/// channel 0 is the tracer x + 10·y, the others differ from it and each other.
inline float pattern(int x, int y, int c) {
    switch (c) {
    case 0:
        return float(x + 10 * y);
    case 1:
        return float((x * 7 + y * 13) % 11) - 3.f;
    case 2:
        return 50.f - 2.f * float(y) + 0.5f * float(x % 3);
    default:
        return 0.25f + 0.01f * float(x);
    }
}

/// Writes value(x, y, c) into every channel of every pixel.
template <class T, class Value>
void fill(const PAVO::TexSurf& image, const Value& value) {
    const auto surface = image.surface<T>();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            float c[4] = {0, 0, 0, 0};
            for (int k = 0; k < channelsOf<T>(); ++k) c[k] = value(x, y, k);
            surface.write(x, y, pixelFromChannels<T>(c));
        }
}

template <class T>
float at(const PAVO::TexSurf& image, int x, int y, int c) {
    return channel(image.surface<T>().read(x, y), c);
}

/// Reads channel c of a T image at (x, y) with edge clamping.
template <class T>
float clamped(const PAVO::TexSurf& image, int x, int y, int c) {
    x = x < 0 ? 0 : (x >= image.width() ? image.width() - 1 : x);
    y = y < 0 ? 0 : (y >= image.height() ? image.height() - 1 : y);
    return at<T>(image, x, y, c);
}

/// Tolerance for float results of sums whose terms are about |expected|.
inline double tolerance(double expected) { return 2e-5 * (1.0 + std::fabs(expected)); }

} // namespace filters_test
