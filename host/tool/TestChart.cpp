#include "TestChart.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace render {

namespace {

using Rgb = std::array<float, 3>;

constexpr float kBackground = 0.35f;

// Log-encoded patch colours: neutrals from black to white, primaries,
// secondaries and a skin tone.
constexpr std::array<Rgb, 12> kPatches = {{
    {0.09f, 0.09f, 0.09f},
    {0.25f, 0.25f, 0.25f},
    {0.41f, 0.41f, 0.41f},
    {0.55f, 0.55f, 0.55f},
    {0.70f, 0.70f, 0.70f},
    {0.60f, 0.46f, 0.40f},
    {0.62f, 0.30f, 0.28f},
    {0.36f, 0.56f, 0.32f},
    {0.28f, 0.34f, 0.62f},
    {0.34f, 0.55f, 0.58f},
    {0.57f, 0.33f, 0.56f},
    {0.60f, 0.58f, 0.30f},
}};

/// The chart's colour at (x, y), y counted from the top.
Rgb chartColour(int x, int y, int width, int height) {
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
    if (v < 0.15f) return {u, u, u};
    if (v < 0.55f) {
        const int column = std::min(static_cast<int>(u * 6.0f), 5);
        const int row = v < 0.35f ? 0 : 1;
        const float cellU = u * 6.0f - static_cast<float>(column);
        const float cellV = (v - (row == 0 ? 0.15f : 0.35f)) / 0.2f;
        const bool border = cellU < 0.05f || cellU > 0.95f || cellV < 0.05f || cellV > 0.95f;
        return border ? Rgb{kBackground, kBackground, kBackground}
                      : kPatches[static_cast<std::size_t>(row * 6 + column)];
    }
    if (v < 0.8f) {
        if (u < 0.5f) {
            // Line pairs: three columns of 1, 2 and 4 pixel periods.
            const int period = 1 << std::min(static_cast<int>(u * 6.0f), 2);
            const float value = (x / period) % 2 == 0 ? 0.2f : 0.6f;
            return {value, value, value};
        }
        const float cx = (u - 0.75f) * static_cast<float>(width);
        const float cy = (v - 0.675f) * static_cast<float>(height);
        const float radius2 = cx * cx + cy * cy;
        const float value = 0.4f + 0.15f * std::cos(radius2 * 0.0015f);
        return {value, value, value};
    }
    // Dark band with 8 x 8 highlights.
    const int cell = x / 64;
    const bool spot = x % 64 < 8 && y % 64 < 8 && v > 0.85f;
    if (spot) {
        const float value = 1.1f + 0.1f * static_cast<float>(cell % 10);
        return {value, value, value * 0.95f};
    }
    return {0.12f, 0.12f, 0.12f};
}

} // namespace

ofxhost::ImageBuffer makeTestChart(int width, int height) {
    ofxhost::ImageBuffer image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = chartColour(x, y, width, height);
            float* out = image.pixel(x, height - 1 - y);
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
            out[3] = 1.0f;
        }
    }
    return image;
}

} // namespace render
