#include "modules/halation/HalationStage.h"

namespace PAVO {

std::array<float, 2> halationSigmas(const HalationSettings& h, float factor) {
    return {h.spatialStrength * factor, 0.76f * factor};
}

bool halationRadiiChanged(const HalationSettings& a, const HalationSettings& b) {
    return a.spatialStrength != b.spatialStrength || a.showSelection != b.showSelection;
}

StageOutcome HalationStage::run(const StageRun&, const HalationSettings&) const { return StageOutcome::Continue; }

} // namespace PAVO
