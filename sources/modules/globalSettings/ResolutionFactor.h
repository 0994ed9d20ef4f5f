#pragma once
// The resolution factor a frame's texture stages use, decided on the host for
// the frame: the conform factor, the factor "auto" takes from the frame's
// height, and the scaling of previews that run the texture stages.

#include "modules/globalSettings/AutoResolution.h"
#include "modules/globalSettings/GlobalSettings.h"

namespace PAVO {

/// The range of the custom resolution factor.
inline constexpr double kResolutionFactorMin = 0.6;
inline constexpr double kResolutionFactorMax = 8.0;

/// The render a frame's resolution factor depends on.
struct FrameScale {
    /// The frame's height in pixels at the render scale.
    double height;
    /// The render scale of the frame's height (1 at full size).
    double renderScale;
    /// Whether a reduced-scale preview or a thumbnail runs the texture stages:
    /// its sizes then shrink with the picture.
    bool scaledPreview;
};

/// The resolution factor of a frame: the conform factor (for "auto", the one
/// of the frame's full-scale height), times the render scale for a preview that
/// runs the texture stages.
float frameResolutionFactor(const GlobalSettings& conform, const FrameScale& frame);

} // namespace PAVO
