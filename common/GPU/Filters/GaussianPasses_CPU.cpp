// The line loop of the Gaussian passes on the CPU runtime (see
// GaussianLines_CPU.h), one body built for each CPU variant with the widest
// vectors that keep its sums in registers, chosen when the library loads.

#include "common/GPU/Filters/GaussianLines_CPU.h"

namespace PAVO::gaussian_cpu {

namespace {

/// `Count` vectors of `Floats` floats from one offset on: a group the loop
/// below takes at once.
template <int Floats, int Count>
struct Vectors {
    // A vector at any float-aligned address, allowed to alias the image's
    // floats. (A typedef: an alias declaration would drop the dependent size.)
    typedef float Pack __attribute__((vector_size(4 * Floats), aligned(4), may_alias));
    static_assert(sizeof(Pack) == 4 * Floats && alignof(Pack) == 4);
    static constexpr int kCount = Count;
    static constexpr int kFloats = Count * Floats;

    // Pointers rather than values: a vector may not cross a function boundary
    // in a build without it.
    [[gnu::always_inline]] static const Pack* at(const float* p, int n) {
        return reinterpret_cast<const Pack*>(p + n * Floats);
    }
    [[gnu::always_inline]] static Pack* at(float* p, int n) { return reinterpret_cast<Pack*>(p + n * Floats); }
};

/// The lines of the pair at one offset, a group of vectors of each: L(j) (low)
/// and L(j′) (high) of the same step.
template <class G>
struct LineVectors {
    typename G::Pack low[G::kCount], high[G::kCount];
};

/// Step i of the loop below with the previous step's lines; its own lines go
/// to `next`, so two steps in turn need no copies. It loads L(−i) and L(1+i)
/// only: out0's partner L(i) = L(1 + (i−1)) and out1's partner L(1−i) =
/// L(−(i−1)) were loaded at step i − 1.
template <class G>
[[gnu::always_inline]] inline void convolveStep(const float* const* lines, std::ptrdiff_t o, int i, float weight,
                                                const LineVectors<G>& previous, LineVectors<G>& next,
                                                typename G::Pack (&a)[G::kCount], typename G::Pack (&b)[G::kCount]) {
    for (int n = 0; n < G::kCount; ++n) {
        next.low[n] = *G::at(lines[-i] + o, n);
        next.high[n] = *G::at(lines[1 + i] + o, n);
        a[n] += weight * (next.low[n] + previous.high[n]);
        b[n] += weight * (previous.low[n] + next.high[n]);
    }
}

/// Outputs k, k + 1, … of the pair (see convolveLinePair) a group G of vectors
/// at a time, while a whole group fits below `count`; returns the first k left.
/// The sums of a group are independent, so that their multiply-adds overlap.
template <class G>
[[gnu::always_inline]] inline int convolveGroups(const float* const* lines, std::ptrdiff_t offset, int k, int count,
                                                 const float* w, int reach, float* out0, float* out1) {
    for (; k + G::kFloats <= count; k += G::kFloats) {
        const std::ptrdiff_t o = offset + k;
        LineVectors<G> these, others;
        typename G::Pack a[G::kCount], b[G::kCount];
        for (int n = 0; n < G::kCount; ++n) {
            these.low[n] = *G::at(lines[0] + o, n);
            these.high[n] = *G::at(lines[1] + o, n);
            a[n] = w[0] * these.low[n];
            b[n] = w[0] * these.high[n];
        }
        int i = 1;
        for (; i < reach; i += 2) {
            convolveStep(lines, o, i, w[i], these, others, a, b);
            convolveStep(lines, o, i + 1, w[i + 1], others, these, a, b);
        }
        if (i == reach) convolveStep(lines, o, i, w[i], these, others, a, b);
        for (int n = 0; n < G::kCount; ++n) {
            *G::at(out0 + k, n) = a[n];
            *G::at(out1 + k, n) = b[n];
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

/// The pair's outputs through the loop of each group in turn (each takes what
/// whole groups fit after the one before), then a float at a time. Every k is
/// summed in the same order whichever loop takes it.
template <class... G>
[[gnu::always_inline]] inline void convolveWith(const float* const* lines, std::ptrdiff_t offset, int count,
                                                const float* w, int reach, float* out0, float* out1) {
    int k = 0;
    ((k = convolveGroups<G>(lines, offset, k, count, w, reach, out0, out1)), ...);
    convolveFloats(lines, offset, k, count, w, reach, out0, out1);
}

using LinePairLoop = void (*)(const float* const*, std::ptrdiff_t, int, const float*, int, float*, float*);

// Two 8-float vectors at a time: the twelve vectors of a step fit the sixteen
// registers of AVX2 (pairs of SSE registers in the baseline build). AVX-512
// takes three 16-float vectors at a time (a line of the horizontal pass's
// colour tiles, in 18 of its 32 registers), then two.
void convolveBaseline(const float* const* lines, std::ptrdiff_t offset, int count, const float* w, int reach,
                      float* out0, float* out1) {
    convolveWith<Vectors<8, 2>>(lines, offset, count, w, reach, out0, out1);
}
#if defined(TESSALINE_CPU_VARIANTS)
[[gnu::target("arch=x86-64-v3")]] void convolveAvx2(const float* const* lines, std::ptrdiff_t offset, int count,
                                                    const float* w, int reach, float* out0, float* out1) {
    convolveWith<Vectors<8, 2>>(lines, offset, count, w, reach, out0, out1);
}
[[gnu::target("arch=x86-64-v4")]] void convolveAvx512(const float* const* lines, std::ptrdiff_t offset, int count,
                                                      const float* w, int reach, float* out0, float* out1) {
    convolveWith<Vectors<16, 3>, Vectors<16, 2>, Vectors<8, 2>>(lines, offset, count, w, reach, out0, out1);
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
