#pragma once
// What the spatial equalizer stage works out on the host for a frame: the radii of its blurs, the
// shape of every zone and the zone shown. Plain C++, whichever back end runs the kernels.

#include "modules/freqSep/FreqSepKernels.h"
#include "modules/freqSep/FreqSepSettings.h"

#include <array>

namespace PAVO {

inline constexpr int kFreqSepBands = 6;

/// Blur i: threshold × factor × blur1_32, blur1_16, … blur1_1 (coarsest band first).
std::array<float, kFreqSepBands> freqSepSigmas(const freqSepModuleSettings& f, float factor);

/// How each zone is shaped, coarsest first (zone 6 … zone 1): multiplier
/// gain / 2 + 1; power 1 / (1 + gain / 10) for zones 4, 3 and 2, else 1.
std::array<ZoneShape, kFreqSepBands> freqSepZones(const freqSepModuleSettings& f);
/// The step whose band is shown instead of rendering: 7 − min(showZoneInt, 7)
/// while "show frequency zone" is on (step 6 is zone 1), else 0 (none).
int freqSepStepShown(const freqSepModuleSettings& f);

} // namespace PAVO
