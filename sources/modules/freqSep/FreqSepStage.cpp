#include "modules/freqSep/FreqSepStage.h"

namespace PAVO {

std::array<float, kFreqSepBands> freqSepSigmas(const freqSepModuleSettings& f, float factor) {
    const float t = f.threshold * factor;
    return {t * f.blur1_32, t * f.blur1_16, t * f.blur1_8, t * f.blur1_4, t * f.blur1_2, t * f.blur1_1};
}

bool freqSepRadiiChanged(const freqSepModuleSettings& a, const freqSepModuleSettings& b) {
    return a.threshold != b.threshold || a.blur1_1 != b.blur1_1 || a.blur1_2 != b.blur1_2 || a.blur1_4 != b.blur1_4 ||
           a.blur1_8 != b.blur1_8 || a.blur1_16 != b.blur1_16 || a.blur1_32 != b.blur1_32;
}

StageOutcome FreqSepStage::run(const StageRun&, const freqSepModuleSettings&) const { return StageOutcome::Continue; }

} // namespace PAVO
