// The line loop of the Gaussian passes on the CPU runtime (see
// GaussianPasses_CPU.h), one body built for each CPU variant with the widest
// vectors that keep its sums in registers, chosen when the library loads.

#include "common/GPU/Filters/GaussianPasses_CPU.h"

namespace PAVO::gaussian_cpu {

namespace {

// Eight and sixteen floats at any float-aligned address, allowed to alias the
// image's floats.
using Pack8 = float __attribute__((vector_size(32), aligned(4), may_alias));
using Pack16 = float __attribute__((vector_size(64), aligned(4), may_alias));

// Pointers rather than values: a vector may not cross a function boundary in
// a build without it.
template <class P>
[[gnu::always_inline]] inline const P* packAt(const float* p) {
    return reinterpret_cast<const P*>(p);
}
template <class P>
[[gnu::always_inline]] inline P* packAt(float* p) {
    return reinterpret_cast<P*>(p);
}

/// The lines of the pair at one offset, two vectors of each: L(j) (low) and
/// L(j′) (high) of the same step.
template <class P>
struct LineVectors {
    P low[2], high[2];
};

/// Step i of the loop below with the previous step's lines; its own lines go
/// to `next`, so two steps in turn need no copies. It loads L(−i) and L(1+i)
/// only: out0's partner L(i) = L(1 + (i−1)) and out1's partner L(1−i) =
/// L(−(i−1)) were loaded at step i − 1.
template <class P>
[[gnu::always_inline]] inline void convolveStep(const float* const* lines, std::ptrdiff_t o, int i, float weight,
                                                const LineVectors<P>& previous, LineVectors<P>& next, P (&a)[2],
                                                P (&b)[2]) {
    constexpr int kFloats = sizeof(P) / sizeof(float);
    for (int n = 0; n < 2; ++n) {
        next.low[n] = *packAt<P>(lines[-i] + o + n * kFloats);
        next.high[n] = *packAt<P>(lines[1 + i] + o + n * kFloats);
        a[n] += weight * (next.low[n] + previous.high[n]);
        b[n] += weight * (previous.low[n] + next.high[n]);
    }
}

/// Outputs k, k + 1, … of the pair (see convolveLinePair) two vectors of P at
/// a time, while both fit below `count`; returns the first k left. The four
/// sums are independent, so that their multiply-adds overlap.
template <class P>
[[gnu::always_inline]] inline int convolvePacks(const float* const* lines, std::ptrdiff_t offset, int k, int count,
                                                const float* w, int reach, float* out0, float* out1) {
    constexpr int kFloats = sizeof(P) / sizeof(float);
    for (; k + 2 * kFloats <= count; k += 2 * kFloats) {
        const std::ptrdiff_t o = offset + k;
        LineVectors<P> these, others;
        P a[2], b[2];
        for (int n = 0; n < 2; ++n) {
            these.low[n] = *packAt<P>(lines[0] + o + n * kFloats);
            these.high[n] = *packAt<P>(lines[1] + o + n * kFloats);
            a[n] = w[0] * these.low[n];
            b[n] = w[0] * these.high[n];
        }
        int i = 1;
        for (; i < reach; i += 2) {
            convolveStep(lines, o, i, w[i], these, others, a, b);
            convolveStep(lines, o, i + 1, w[i + 1], others, these, a, b);
        }
        if (i == reach) convolveStep(lines, o, i, w[i], these, others, a, b);
        for (int n = 0; n < 2; ++n) {
            *packAt<P>(out0 + k + n * kFloats) = a[n];
            *packAt<P>(out1 + k + n * kFloats) = b[n];
        }
    }
    return k;
}

/// Outputs k … count − 1 of the pair a float at a time.
[[gnu::always_inline]] inline void convolveFloats(const float* const* lines, std::ptrdiff_t offset, int k, int count,
                                                  const float* w, int reach, float* out0, float* out1) {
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

/// The pair's outputs through each vector loop in turn (each takes what
/// whole vectors of it fit after the one before), then a float at a time.
/// Every k is summed in the same order whichever loop takes it.
template <class... P>
[[gnu::always_inline]] inline void convolveWith(const float* const* lines, std::ptrdiff_t offset, int count,
                                                const float* w, int reach, float* out0, float* out1) {
    int k = 0;
    ((k = convolvePacks<P>(lines, offset, k, count, w, reach, out0, out1)), ...);
    convolveFloats(lines, offset, k, count, w, reach, out0, out1);
}

using LinePairLoop = void (*)(const float* const*, std::ptrdiff_t, int, const float*, int, float*, float*);

// Two 8-float vectors at a time: the twelve vectors of a step fit the sixteen
// registers of AVX2 (pairs of SSE registers in the baseline build). AVX-512
// takes two 16-float vectors at a time in as many registers.
void convolveBaseline(const float* const* lines, std::ptrdiff_t offset, int count, const float* w, int reach,
                      float* out0, float* out1) {
    convolveWith<Pack8>(lines, offset, count, w, reach, out0, out1);
}
#if defined(TESSALINE_CPU_VARIANTS)
[[gnu::target("arch=x86-64-v3")]] void convolveAvx2(const float* const* lines, std::ptrdiff_t offset, int count,
                                                    const float* w, int reach, float* out0, float* out1) {
    convolveWith<Pack8>(lines, offset, count, w, reach, out0, out1);
}
[[gnu::target("arch=x86-64-v4")]] void convolveAvx512(const float* const* lines, std::ptrdiff_t offset, int count,
                                                      const float* w, int reach, float* out0, float* out1) {
    convolveWith<Pack16, Pack8>(lines, offset, count, w, reach, out0, out1);
}
#endif

/// The loop for this CPU, as the runtime's other loops choose theirs.
LinePairLoop chooseLinePairLoop() {
#if defined(TESSALINE_CPU_VARIANTS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return convolveAvx512;
    if (__builtin_cpu_supports("x86-64-v3")) return convolveAvx2;
#endif
    return convolveBaseline;
}

} // namespace

void convolveLinePair(const float* const* lines, std::ptrdiff_t offset, int count, const float* w, int reach,
                      float* out0, float* out1) {
    static const LinePairLoop loop = chooseLinePairLoop();
    loop(lines, offset, count, w, reach, out0, out1);
}

} // namespace PAVO::gaussian_cpu
