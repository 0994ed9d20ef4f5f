#include "modules/globalSettings/ResolutionFactor.h"

namespace PAVO {

float frameResolutionFactor(const GlobalSettings& conform, const FrameScale& frame) {
    const bool scaleKnown = frame.renderScale > 0.0;
    const float factor = conform.resolutionFromHeight && scaleKnown && frame.height > 0.0
                             ? autoResolutionFactor(frame.height / frame.renderScale)
                             : conform.resolutionFactor;
    return frame.scaledPreview && scaleKnown ? static_cast<float>(factor * frame.renderScale) : factor;
}

} // namespace PAVO
