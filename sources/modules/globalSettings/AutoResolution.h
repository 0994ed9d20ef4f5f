#pragma once
// The factor the resolution choice "auto" takes from a frame's height: plain
// constexpr maths on nothing but C++, which our host reports to the user too.

namespace PAVO {

/// The frame height every radius is given for (HD / 2K).
inline constexpr double kReferenceFrameHeight = 1080.0;
/// The range "auto" keeps to: down to a quarter, so that stills and proxies
/// get grain and glow in proportion to the picture.
inline constexpr double kAutoFactorMin = 0.25;
inline constexpr double kAutoFactorMax = 8.0;

/// The factor "auto" gives a frame `fullScaleHeight` pixels high at full
/// render scale: height / 1080, kept to [kAutoFactorMin, kAutoFactorMax].
constexpr float autoResolutionFactor(double fullScaleHeight) {
    const double factor = fullScaleHeight / kReferenceFrameHeight;
    return static_cast<float>(factor < kAutoFactorMin   ? kAutoFactorMin
                              : factor > kAutoFactorMax ? kAutoFactorMax
                                                        : factor);
}

} // namespace PAVO
