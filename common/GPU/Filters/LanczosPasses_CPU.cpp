// The Lanczos passes on the CPU runtime. Each output pixel of a pass is the
// weighted sum of `taps` source pixels along its axis, with the weights of its
// column (row) read from the shared weight table.
// - Along x, a pixel's four channels are one 16-byte vector, so each tap is
//   one load and one multiply-add; columns whose taps all lie inside the row
//   read without clamping.
// - Along y, an output row is the weighted sum of `taps` whole source rows,
//   eight floats at a time.
// The loops are built for each CPU variant of the runtime (CpuRuntime.h),
// chosen when the library is loaded.

#include "common/GPU/CPU/CpuRuntime.h"
#include "common/GPU/Filters/LanczosPasses.h"
#include "common/GPU/Launch.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace PAVO {

namespace {

// One RGBA pixel, and eight floats at any float-aligned address; both may
// alias the image's floats.
using Pixel = float __attribute__((vector_size(16), aligned(16), may_alias));
using Pack = float __attribute__((vector_size(32), aligned(4), may_alias));
constexpr int kPackFloats = 8;

// Pointers rather than values: a 32-byte vector may not cross a function
// boundary in the baseline build.
inline const Pack* packAt(const float* p) { return reinterpret_cast<const Pack*>(p); }
inline Pack* packAt(float* p) { return reinterpret_cast<Pack*>(p); }

/// The taps of every output position of one axis.
struct TapPlan {
    int taps;
    const float* weights;   ///< taps per output position, normalised
    std::vector<int> first; ///< source position of tap 0 of each output position (unclamped)
    int interiorBegin;      ///< output positions [interiorBegin, interiorEnd) read
    int interiorEnd;        ///< only positions inside [0, length)

    TapPlan(const LanczosAxis& axis, const float* table, int positions, int length)
        : taps(axis.taps()), weights(table), first(positions) {
        for (int out = 0; out < positions; ++out) first[out] = axis.firstTap(out);
        // firstTap grows with the position, so the interior is one run.
        interiorBegin = static_cast<int>(std::lower_bound(first.begin(), first.end(), 0) - first.begin());
        interiorEnd = interiorBegin;
        while (interiorEnd < positions && first[interiorEnd] + taps <= length) ++interiorEnd;
    }
};

/// Output pixels x .. x + Group − 1 of a row from the source row `row` (width
/// pixels). Each pixel's sum is its own chain of multiply-adds in tap order; a
/// group keeps several chains going at once.
template <int Group, bool Clamped>
inline void resamplePixels(const Pixel* row, Pixel* out, int width, const TapPlan& plan, int x) {
    const float* w[Group];
    int first[Group];
    Pixel sum[Group];
    for (int g = 0; g < Group; ++g) {
        w[g] = plan.weights + static_cast<std::ptrdiff_t>(x + g) * plan.taps;
        first[g] = plan.first[x + g];
        sum[g] = Pixel{0.f, 0.f, 0.f, 0.f};
    }
    for (int k = 0; k < plan.taps; ++k)
        for (int g = 0; g < Group; ++g)
            sum[g] += w[g][k] * row[Clamped ? std::clamp(first[g] + k, 0, width - 1) : first[g] + k];
    for (int g = 0; g < Group; ++g) out[x + g] = sum[g];
}

TESSALINE_CPU_DISPATCHED void resampleRow(const Pixel* row, Pixel* out, int width, const TapPlan& plan) {
    constexpr int kGroup = 4;
    int x = 0;
    for (; x < plan.interiorBegin; ++x) resamplePixels<1, true>(row, out, width, plan, x);
    for (; x + kGroup <= plan.interiorEnd; x += kGroup) resamplePixels<kGroup, false>(row, out, width, plan, x);
    for (; x < width; ++x) resamplePixels<1, true>(row, out, width, plan, x);
}

/// out[j] = Σ_k w[k] · lines[k][j] for j in [0, count), summed in tap order;
/// two vectors at a time keep two chains of multiply-adds going.
TESSALINE_CPU_DISPATCHED void weightLines(const float* const* lines, const float* w, int taps, int count, float* out) {
    int j = 0;
    for (; j + 2 * kPackFloats <= count; j += 2 * kPackFloats) {
        Pack low = w[0] * *packAt(lines[0] + j), high = w[0] * *packAt(lines[0] + j + kPackFloats);
        for (int k = 1; k < taps; ++k) {
            low += w[k] * *packAt(lines[k] + j);
            high += w[k] * *packAt(lines[k] + j + kPackFloats);
        }
        *packAt(out + j) = low;
        *packAt(out + j + kPackFloats) = high;
    }
    for (; j < count; ++j) {
        float sum = w[0] * lines[0][j];
        for (int k = 1; k < taps; ++k) sum += w[k] * lines[k][j];
        out[j] = sum;
    }
}

const Pixel* pixelsOf(const gpu::Texture<float4>& image) { return reinterpret_cast<const Pixel*>(image.handle); }
Pixel* pixelsOf(const gpu::Surface<float4>& image) { return reinterpret_cast<Pixel*>(image.handle); }

/// One resampling, as views taken when it was queued: the image in place
/// through the intermediate, with each axis's taps and weight table.
struct LanczosRun {
    int width, height;
    const Pixel* source;
    Pixel* intermediate;
    Pixel* destination;
    LanczosAxis across, down;
    const float* acrossWeights;
    const float* downWeights;
};

void resample(const LanczosRun& run) {
    const int width = run.width, height = run.height;
    const auto rowAt = [width](auto* pixels, int y) { return pixels + static_cast<std::ptrdiff_t>(y) * width; };

    const TapPlan columns(run.across, run.acrossWeights, width, width);
    gpu::cpu::parallelRows(lanczosRowsRead(run.down, height), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) resampleRow(rowAt(run.source, y), rowAt(run.intermediate, y), width, columns);
    });

    const TapPlan rows(run.down, run.downWeights, height, height);
    const float* rowsIn = reinterpret_cast<const float*>(run.intermediate);
    float* destination = reinterpret_cast<float*>(run.destination);
    const std::ptrdiff_t rowFloats = static_cast<std::ptrdiff_t>(width) * 4;
    gpu::cpu::parallelRows(height, [&](int begin, int end) {
        std::vector<const float*> lines(rows.taps);
        for (int y = begin; y < end; ++y) {
            for (int k = 0; k < rows.taps; ++k)
                lines[k] = rowsIn + std::clamp(rows.first[y] + k, 0, height - 1) * rowFloats;
            weightLines(lines.data(), rows.weights + static_cast<std::ptrdiff_t>(y) * rows.taps, rows.taps,
                        static_cast<int>(rowFloats), destination + y * rowFloats);
        }
    });
}

} // namespace

void runLanczosPasses(gpu::Stream stream, const TexSurf& image, const TexSurf& intermediate, const LanczosPass& across,
                      const LanczosPass& down) {
    const LanczosRun run{image.width(),
                         image.height(),
                         pixelsOf(image.texture<float4>()),
                         pixelsOf(intermediate.surface<float4>()),
                         pixelsOf(image.surface<float4>()),
                         across.axis,
                         down.axis,
                         across.weights.texture<float>().handle,
                         down.weights.texture<float>().handle};
    gpu::launchWork(stream, [run] { resample(run); });
}

} // namespace PAVO
