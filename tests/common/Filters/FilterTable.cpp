#include "FilterTable.h"

#include "common/GPU/Filters/GaussianPasses.h"
#include "common/GPU/Filters/LanczosFilter.h"
#include "common/GPU/Filters/SpatialFilterPool.h"
#include "common/GPU/Hosted/Testing.h"
#include "common/GPU/Launch.h"
#include "common/GPU/Runtime.h"
#include "common/GPU/TexSurf.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>

namespace filter_table {

namespace {

using PAVO::TexSurf;
namespace gpu = PAVO::gpu;

static_assert(gpu::kDeviceInHostMemory, "the table reads device buffers on the host");

/// A value per pixel and channel from a hash of its place: 16 bits of it as a
/// float in [-0.5, 1.5), exactly the same on every back end.
struct Pattern {
    TESSALINE_HD static float at(int x, int y, int c) {
        uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
                     static_cast<uint32_t>(c + 1) * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<float>(h & 0xFFFFu) * (2.f / 65536.f) - 0.5f;
    }
};

template <class T>
struct k_fillPattern {
    gpu::Surface<T> image;

    TESSALINE_DEVICE void operator()(int x, int y) const {
        T value;
        make(x, y, value);
        image.write(x, y, value);
    }
    TESSALINE_HD static void make(int x, int y, float& value) { value = Pattern::at(x, y, 0); }
    TESSALINE_HD static void make(int x, int y, float2& value) {
        value = make_float2(Pattern::at(x, y, 0), Pattern::at(x, y, 1));
    }
    TESSALINE_HD static void make(int x, int y, float4& value) {
        value = make_float4(Pattern::at(x, y, 0), Pattern::at(x, y, 1), Pattern::at(x, y, 2), Pattern::at(x, y, 3));
    }
};

template <class T>
struct k_toBuffer {
    gpu::Texture<T> image;
    gpu::PackedImage<T> buffer;

    TESSALINE_DEVICE void operator()(int x, int y) const { buffer.write(x, y, image.texel(x, y)); }
};

/// The pattern as a blur's read, and a write that keeps nothing: the passes
/// of an image no GPU image holds (a line taller than the images' limit).
template <class T>
struct PatternRead {
    int w, h;
    TESSALINE_DEVICE T operator()(int x, int y) const {
        T value;
        k_fillPattern<T>{}.make(x, y, value);
        return value;
    }
    TESSALINE_HD int width() const { return w; }
    TESSALINE_HD int height() const { return h; }
};
template <class T>
struct DiscardWrite {
    int w, h;
    TESSALINE_DEVICE void operator()(int, int, const T&) const {}
    TESSALINE_HD int width() const { return w; }
    TESSALINE_HD int height() const { return h; }
};

template <class T>
void fillPattern(const TexSurf& image) {
    gpu::launch2D(nullptr, image.width(), image.height(), k_fillPattern<T>{image.surface<T>()});
}

/// The image's floats once the work queued before is done.
template <class T>
std::vector<float> floatsOf(const TexSurf& image) {
    void* buffer = nullptr;
    const size_t pixels = static_cast<size_t>(image.width()) * image.height();
    TESSALINE_REQUIRE_GPU(gpu::mallocAsync(&buffer, pixels * sizeof(T), nullptr), "a buffer for the results");
    gpu::launch2D(nullptr, image.width(), image.height(),
                  k_toBuffer<T>{image.texture<T>(), {static_cast<T*>(buffer), image.width(), image.height()}});
    TESSALINE_REQUIRE_GPU(gpu::testing::streamSynchronize(nullptr), "the results");
    const float* floats = static_cast<const float*>(buffer);
    std::vector<float> result(floats, floats + pixels * sizeof(T) / sizeof(float));
    TESSALINE_REQUIRE_GPU(gpu::freeAsync(buffer, nullptr), "freeing the results' buffer");
    return result;
}

template <class T>
std::vector<float> runCase(const FilterCase& c) {
    const int channels = static_cast<int>(sizeof(T) / sizeof(float));
    const PAVO::GaussianTaps taps{c.radius / 3.f, c.radius, c.radius / PAVO::kGaussianTile};
    if (c.filter == Filter::Gaussian && std::max(c.width, c.height) > PAVO::kMaxGaussianLines) {
        // More lines than a GPU launches: the passes refuse before anything is read.
        const TexSurf intermediate(0, 1, 1, channels);
        PAVO::runGaussianPasses<T>(nullptr, PatternRead<T>{c.width, c.height}, intermediate,
                                   DiscardWrite<T>{c.width, c.height}, taps);
        return {};
    }
    TexSurf source(0, c.width, c.height, channels);
    fillPattern<T>(source);
    switch (c.filter) {
    case Filter::Gaussian: {
        TexSurf intermediate(0, c.width, c.height, channels), destination(0, c.width, c.height, channels);
        PAVO::runGaussianPasses<T>(nullptr, PAVO::TexelRead<T>{source.texture<T>()}, intermediate,
                                   PAVO::PixelWrite<T>{destination.surface<T>()}, taps);
        return floatsOf<T>(destination);
    }
    case Filter::HalfDown: {
        TexSurf destination(0, std::max(1, c.width / 2), std::max(1, c.height / 2), channels);
        PAVO::runHalfResDown<T>(nullptr, PAVO::TexelRead<T>{source.texture<T>()}, destination.surface<T>());
        return floatsOf<T>(destination);
    }
    case Filter::HalfUp: {
        // The odd remainder of an odd source size too.
        TexSurf destination(0, 2 * c.width + c.width % 2, 2 * c.height + c.height % 2, channels);
        PAVO::runHalfResUp<T>(nullptr, source.texture<T>(), PAVO::PixelWrite<T>{destination.surface<T>()});
        return floatsOf<T>(destination);
    }
    case Filter::Lanczos: {
        PAVO::SpatialFilterPool pool(0);
        const PAVO::LanczosFilter lanczos(0, pool, c.width, c.height, make_float2(c.scale, c.scale), 4);
        lanczos.apply(nullptr, source);
        return floatsOf<T>(source);
    }
    }
    throw std::logic_error("unknown filter");
}

} // namespace

std::string FilterCase::name() const {
    static const char* const names[] = {"Gaussian", "HalfDown", "HalfUp", "Lanczos"};
    std::string text = std::string(names[static_cast<int>(filter)]) + "_" + std::to_string(channels) + "ch_" +
                       std::to_string(width) + "x" + std::to_string(height);
    if (filter == Filter::Gaussian) text += "_r" + std::to_string(radius);
    if (filter == Filter::Lanczos) text += "_s" + std::to_string(static_cast<int>(scale * 100));
    return text;
}

std::vector<FilterCase> filterTable() {
    std::vector<FilterCase> table;
    // Lines of three blocks too: a tile reloaded for the far taps serves threads
    // of the whole block.
    const int sizes[][2] = {{1, 1}, {5, 3}, {3, 41}, {67, 9}, {1100, 2}, {2, 1100}, {3000, 1}, {1, 3000}};
    for (const int channels : {1, 2, 4})
        for (const auto& size : sizes) {
            for (const int radius : {1, 4, 60, 1000, 1025, 2100})
                table.push_back({Filter::Gaussian, channels, size[0], size[1], radius, 1.f});
            table.push_back({Filter::HalfDown, channels, size[0], size[1], 0, 1.f});
            table.push_back({Filter::HalfUp, channels, size[0], size[1], 0, 1.f});
        }
    // A line of 70,000 pixels: its row pass would be 70,000 rows of blocks.
    for (const int channels : {1, 4}) table.push_back({Filter::Gaussian, channels, 1, 70000, 4, 1.f});
    for (const float scale : {1.f, 0.5f, 0.37f, 1.7f, 3.f})
        for (const auto& size : {std::pair{64, 48}, std::pair{33, 7}})
            table.push_back({Filter::Lanczos, 4, size.first, size.second, 0, scale});
    return table;
}

Outcome run(const FilterCase& c) {
    try {
        if (c.channels == 1) return {runCase<float>(c), {}};
        if (c.channels == 2) return {runCase<float2>(c), {}};
        return {runCase<float4>(c), {}};
    } catch (const std::exception& e) {
        return {{}, e.what()};
    }
}

void write(std::ostream& out, const std::vector<Outcome>& outcomes) {
    for (const Outcome& o : outcomes) {
        const uint64_t count = o.floats.size(), errorLength = o.error.size();
        out.write(reinterpret_cast<const char*>(&count), sizeof count);
        out.write(reinterpret_cast<const char*>(o.floats.data()), static_cast<std::streamsize>(count * sizeof(float)));
        out.write(reinterpret_cast<const char*>(&errorLength), sizeof errorLength);
        out.write(o.error.data(), static_cast<std::streamsize>(errorLength));
    }
}

std::vector<Outcome> read(std::istream& in) {
    std::vector<Outcome> outcomes;
    for (uint64_t count = 0; in.read(reinterpret_cast<char*>(&count), sizeof count);) {
        Outcome o;
        o.floats.resize(count);
        in.read(reinterpret_cast<char*>(o.floats.data()), static_cast<std::streamsize>(count * sizeof(float)));
        uint64_t errorLength = 0;
        in.read(reinterpret_cast<char*>(&errorLength), sizeof errorLength);
        o.error.resize(errorLength);
        in.read(o.error.data(), static_cast<std::streamsize>(errorLength));
        outcomes.push_back(std::move(o));
    }
    return outcomes;
}

} // namespace filter_table
