#include "modules/freqSep/FreqSepSetup.h"

#include <algorithm>

namespace PAVO {

std::array<float, kFreqSepBands> freqSepSigmas(const freqSepModuleSettings& f, float factor) {
    const float t = f.threshold * factor;
    return {t * f.blur1_32, t * f.blur1_16, t * f.blur1_8, t * f.blur1_4, t * f.blur1_2, t * f.blur1_1};
}

std::array<ZoneShape, kFreqSepBands> freqSepZones(const freqSepModuleSettings& f) {
    const auto zone = [&f](float gain, bool powered) {
        return ZoneShape{gain / 2.f + 1.f, powered ? 1.f / (1.f + gain / 10.f) : 1.f, f.lumaBlend};
    };
    return {zone(f.gain1_32, false), zone(f.gain1_16, false), zone(f.gain1_8, true),
            zone(f.gain1_4, true),   zone(f.gain1_2, true),   zone(f.gain1_1, false)};
}

int freqSepStepShown(const freqSepModuleSettings& f) {
    return f.showZone ? kFreqSepBands + 1 - std::min(f.showZoneInt, kFreqSepBands + 1) : 0;
}

} // namespace PAVO
