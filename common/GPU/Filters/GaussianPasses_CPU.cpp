// The line loop of the Gaussian passes on the CPU runtime (see
// GaussianPasses_CPU.h), compiled once, with fused multiply-adds where the CPU
// has them.

#include "common/GPU/Filters/GaussianPasses_CPU.h"

namespace PAVO::gaussian_cpu {

namespace {

// Eight floats at any float-aligned address, allowed to alias the image's floats.
using Pack = float __attribute__((vector_size(32), aligned(4), may_alias));

// Pointers rather than values: a 32-byte vector may not cross a function
// boundary in the baseline build.
inline const Pack* packAt(const float* p) { return reinterpret_cast<const Pack*>(p); }
inline Pack* packAt(float* p) { return reinterpret_cast<Pack*>(p); }

} // namespace

// Step i loads L(−i) and L(1+i) only: out0's partner L(i) = L(1 + (i−1)) and
// out1's partner L(1−i) = L(−(i−1)) were loaded at step i − 1.
TESSALINE_CPU_DISPATCHED void convolveLinePair(const float* const* lines, std::ptrdiff_t offset, int count,
                                               const float* w, int reach, float* out0, float* out1) {
    int k = 0;
    for (; k + 2 * kPackFloats <= count; k += 2 * kPackFloats) {
        const std::ptrdiff_t o = offset + k;
        const auto at = [&](int j, int half) { return packAt(lines[j] + o + half * kPackFloats); };
        Pack low0 = *at(0, 0), low1 = *at(0, 1), high0 = *at(1, 0), high1 = *at(1, 1);
        Pack a0 = w[0] * low0, a1 = w[0] * low1, b0 = w[0] * high0, b1 = w[0] * high1;
        // Step i with the previous step's lines; its own lines go to the other
        // set of registers, so two steps in turn need no copies.
        const auto step = [&](int i, const Pack& prevLow0, const Pack& prevLow1, const Pack& prevHigh0,
                              const Pack& prevHigh1, Pack& nextLow0, Pack& nextLow1, Pack& nextHigh0, Pack& nextHigh1) {
            nextLow0 = *at(-i, 0);
            nextLow1 = *at(-i, 1);
            nextHigh0 = *at(1 + i, 0);
            nextHigh1 = *at(1 + i, 1);
            a0 += w[i] * (nextLow0 + prevHigh0);
            a1 += w[i] * (nextLow1 + prevHigh1);
            b0 += w[i] * (prevLow0 + nextHigh0);
            b1 += w[i] * (prevLow1 + nextHigh1);
        };
        Pack otherLow0, otherLow1, otherHigh0, otherHigh1;
        int i = 1;
        for (; i < reach; i += 2) {
            step(i, low0, low1, high0, high1, otherLow0, otherLow1, otherHigh0, otherHigh1);
            step(i + 1, otherLow0, otherLow1, otherHigh0, otherHigh1, low0, low1, high0, high1);
        }
        if (i == reach) step(i, low0, low1, high0, high1, otherLow0, otherLow1, otherHigh0, otherHigh1);
        *packAt(out0 + k) = a0;
        *packAt(out0 + k + kPackFloats) = a1;
        *packAt(out1 + k) = b0;
        *packAt(out1 + k + kPackFloats) = b1;
    }
    for (; k < count; ++k) {
        const std::ptrdiff_t o = offset + k;
        float a = w[0] * lines[0][o], b = w[0] * lines[1][o];
        for (int i = 1; i <= reach; ++i) {
            a += w[i] * (lines[-i][o] + lines[i][o]);
            b += w[i] * (lines[1 - i][o] + lines[1 + i][o]);
        }
        out0[k] = a;
        out1[k] = b;
    }
}

} // namespace PAVO::gaussian_cpu
