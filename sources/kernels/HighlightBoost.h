#pragma once
// The highlight boost of the glow stages (halation, diffusion): ACEScct code
// values above a pivot P are raised by k · d² / (d² + 0.093), d = y − P, so that
// highlights take a larger part in the glow; the inverse undoes it with exactly
// five Newton steps, so that every pixel costs the same.

#include "kernels/ColorSpaces.h"

namespace PAVO {

struct HighlightBoost {
    float pivot; ///< P = 0.414 + 0.057 × threshold parameter
    float k;     ///< 0.057 × boost parameter

    /// P and k from the "highlight sep." threshold and boost parameters.
    static HighlightBoost from(float separation, float separationBoost) {
        return {0.414f + 0.057f * separation, 0.057f * separationBoost};
    }
};

/// y + k · d² / (d² + 0.093) with d = max(0, y − P), per channel.
TESSALINE_HD Rgb boostHighlights(const Rgb& y, const HighlightBoost& b) {
    const Rgb d = select(y > b.pivot, y - b.pivot, splat<Rgb>(0.f));
    const Rgb d2 = d * d;
    return y + b.k * d2 / (d2 + 0.093f);
}

/// The inverse of boostHighlights on one channel: y itself at or below P,
/// otherwise P + d with d + k · d² / (d² + 0.093) = y − P solved by five Newton
/// steps from (y − P) / (1 + k / 0.186). The derivative stays above 1/4 for
/// every k the parameters allow, so the steps never divide by 0.
TESSALINE_HD float unboostHighlight(float y, const HighlightBoost& b) {
    const float target = y - b.pivot;
    float d = target / (1.f + b.k / 0.186f);
    for (int step = 0; step < 5; ++step) {
        // With q = d² + 0.093, the step f / f' for f = d + k · d² / q − target and
        // f' = 1 + 0.186 · k · d / q² is q · (q · (d − target) + k · d²) / (q² +
        // 0.186 · k · d): one division instead of two. (Code values stay far
        // below where q² would overflow.)
        const float d2 = d * d;
        const float q = d2 + 0.093f;
        d -= q * (q * (d - target) + b.k * d2) / (q * q + 0.186f * b.k * d);
    }
    return select(y > b.pivot, b.pivot + d, y);
}

TESSALINE_HD Rgb unboostHighlights(const Rgb& y, const HighlightBoost& b) {
    return makeRgb(unboostHighlight(red(y), b), unboostHighlight(green(y), b), unboostHighlight(blue(y), b));
}

} // namespace PAVO
