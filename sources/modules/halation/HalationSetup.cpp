#include "modules/halation/HalationSetup.h"

#include <cmath>

namespace PAVO {

std::array<float, 2> halationSigmas(const HalationSettings& h, float factor) {
    return {h.spatialStrength * factor, 0.76f * factor};
}

Rgb halationTint(float deltaHue, float hueFine, float deltaSat, float deltaBrightness) {
    float turns = deltaHue + 0.122f + hueFine;
    if (turns < 0.f) turns += 1.f;
    const float degrees = 360.f * std::fmod(turns, 1.f);
    const float c = deltaBrightness * deltaSat;
    const float x = c * (1.f - std::fabs(std::fmod(degrees / 60.f, 2.f) - 1.f));
    const float m = deltaBrightness - c;
    Rgb rgb;
    if (degrees < 60.f)
        rgb = makeRgb(c, x, 0.f);
    else if (degrees < 120.f)
        rgb = makeRgb(x, c, 0.f);
    else if (degrees < 180.f)
        rgb = makeRgb(0.f, c, x);
    else if (degrees < 240.f)
        rgb = makeRgb(0.f, x, c);
    else if (degrees < 300.f)
        rgb = makeRgb(x, 0.f, c);
    else
        rgb = makeRgb(c, 0.f, x);
    return rgb + m;
}

HalationParams halationParams(const HalationSettings& h) {
    return {HighlightBoost::from(h.highlightSeparation, h.highlightSepBoost),
            halationTint(h.deltaHue, h.hueFine, h.deltaSat, h.deltaBrightness), h.blend, 1.f + h.midtonesProtect,
            60.f * h.midtonesProtect};
}

} // namespace PAVO
