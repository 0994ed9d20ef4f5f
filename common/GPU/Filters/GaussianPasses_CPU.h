#pragma once
// The Gaussian passes and the half- and double-resolution steps on the CPU
// runtime: each a launch of loops of its own (gpu::launchWork) over the
// lines of GaussianLines_CPU.h and the rows of GaussianSteps_CPU.h. Of a
// four-channel pixel the passes carry red, green and blue only (the pass makes
// the fourth channel).

#include "common/GPU/Filters/GaussianLines_CPU.h"
#include "common/GPU/Filters/GaussianSteps_CPU.h"
#include "common/GPU/Launch.h"
#include "common/GPU/TexSurf.h"

namespace PAVO {

template <class T, class Read, class Write>
void runGaussianPasses(gpu::Stream stream, const Read& read, const TexSurf& intermediate, const Write& write,
                       const GaussianTaps& taps) {
    requireGaussianGrid(read.width(), read.height());
    // The intermediate holds packed rows of the carried pixels (no larger than T).
    auto* const carried = reinterpret_cast<gaussian_cpu::Carried<T>*>(intermediate.surface<T>().handle);
    gpu::launchWork(stream, [read, carried, write, taps] {
        const gaussian_cpu::NearWeights near(taps);
        gaussian_cpu::horizontalPass<T>(read, carried, taps, near);
        gaussian_cpu::verticalPass<T>(carried, write, taps, near);
    });
}

template <class T, class Read>
void runHalfResDown(gpu::Stream stream, const Read& read, const gpu::Surface<T>& destination) {
    gpu::launchWork(stream, [read, destination] {
        const int width = read.width(), height = read.height();
        gpu::cpu::parallelRows(destination.height, [&](int begin, int end) {
            // Output row y reads source rows 2y − 1, 2y and 2y + 1 (clamped); the
            // last is the first of the next output row. Made rows take turns in three slots.
            T* made = gaussian_cpu::threadMemory<T, gaussian_cpu::Use::StepRows>(3 * static_cast<size_t>(width));
            T* slots[3] = {made, made + width, made + 2 * static_cast<size_t>(width)};
            const auto take = [&](int y, T* slot) {
                return gaussian_cpu::rowOf(read, std::clamp(y, 0, height - 1), slot);
            };
            const T* below = take(2 * begin - 1, slots[0]);
            for (int y = begin; y < end; ++y) {
                const T* above = below;
                const T* centre = take(2 * y, slots[1]);
                below = take(2 * y + 1, slots[2]);
                // The slot of the new `above` stays; the other two are free again.
                std::swap(slots[0], slots[2]);
                gaussian_cpu::tentRow(above, centre, below, width, destination.width,
                                      destination.handle + static_cast<size_t>(y) * destination.width);
            }
        });
    });
}

template <class T, class Write>
void runHalfResUp(gpu::Stream stream, const gpu::Texture<T>& source, const Write& write) {
    gpu::launchWork(stream, [source, write] {
        const int width = write.width(), height = write.height();
        // A plain write takes the rows straight into its image; a fused one
        // through a row of the thread.
        constexpr bool kPlainWrite = std::is_same_v<Write, PixelWrite<T>>;
        gpu::cpu::parallelRows(height, [&](int begin, int end) {
            T* const row = kPlainWrite
                               ? nullptr
                               : gaussian_cpu::threadMemory<T, gaussian_cpu::Use::StepRows>(static_cast<size_t>(width));
            for (int y = begin; y < end; ++y) {
                // Rows 2s and 2s + 1 come from source row s; a last odd row from the last source row.
                const int s = std::min(y / 2, source.height - 1);
                const bool lower = y % 2 == 1 || y >= 2 * source.height;
                const T* s0 = source.handle + static_cast<size_t>(s) * source.width;
                const T* s1 = source.handle + static_cast<size_t>(std::min(s + 1, source.height - 1)) * source.width;
                if constexpr (kPlainWrite) {
                    const gpu::Surface<T>& image = write.image;
                    gaussian_cpu::upsampleRow(s0, s1, lower, source.width, width,
                                              image.handle + static_cast<size_t>(y) * image.width);
                } else {
                    gaussian_cpu::upsampleRow(s0, s1, lower, source.width, width, row);
                    gaussian_cpu::storeRun(gaussian_cpu::WriteStore<T, Write>{write, 0, y}, width, row);
                }
            }
        });
    });
}

} // namespace PAVO
