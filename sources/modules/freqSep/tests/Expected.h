#pragma once
// Expected declarations of the spatial equalizer module.

#include "modules/expected/textureModuleRows.h"

#include <vector>

namespace expected {

inline std::vector<Param> freqSepParams(HostKind host) {
    const Where inModule{"group_freqSep_module", "page_freqSep_module"};
    const Where inAdvanced{"freqSep_advanced_Group", "page_freqSep_module"};
    const Where inFreq{"freqSep_Advanced_Freq_Group", "page_freqSep_module"};
    const Where inTone{"freqSep_Advanced_Tone_Group", "page_freqSep_module"};

    const std::vector<Param> zoneControls{
        integerRow(host, inModule, "freqSep_showZoneInt", "show frequency zone #",
                   "Choose the frequency band to highlight.", "1", 1, 6),
        booleanRow(inModule, "freqSep_showZone", "show frequency zone", "Will show frequency zones.", false),
        doubleRow(host, inModule, "freqSep_threshold", "frequency threshold",
                  "Starting point of the 1st frequency band.", "4.0", 0.5, 8.0),
        doubleRow(host, inModule, "freqSep_gain1_1", "(fine) zone #1 gain",
                  "Gain applied on the 1st frequency band (the finest details).", "0", -2, 2),
        doubleRow(host, inModule, "freqSep_gain1_2", "zone #2 gain", "Gain applied on the 2nd frequency band.", "0", -1,
                  1),
        doubleRow(host, inModule, "freqSep_gain1_4", "zone #3 gain", "Gain applied on the 3rd frequency band.", "0", -1,
                  1),
        doubleRow(host, inModule, "freqSep_gain1_8", "zone #4 gain", "Gain applied on the 4th frequency band.", "0", -1,
                  1),
        doubleRow(host, inModule, "freqSep_gain1_16", "zone #5 gain", "Gain applied on the 5th frequency band.", "0",
                  -2, 2),
        doubleRow(host, inModule, "freqSep_gain1_32", "(coarse) zone #6 gain",
                  "Gain applied on the 6th frequency band (the coarser frequency band).", "0", -2, 2),
    };

    const std::vector<Param> advanced{
        groupRow(inModule, "freqSep_advanced_Group", "selection settings", "advanced selection settings"),
        groupRow(inAdvanced, "freqSep_Advanced_Freq_Group", "frequency", "advanced selection settings"),
        doubleRow(host, inFreq, "freqSep_blur1_1", "blur strength #1", "Strength of the 1st blur pass.", "0.165", 0.01,
                  2.0),
        doubleRow(host, inFreq, "freqSep_blur1_2", "blur strength #2", "Strength of the 2nd blur pass.", "0.9", 0.5,
                  4.0),
        doubleRow(host, inFreq, "freqSep_blur1_4", "blur strength #3", "Strength of the 3rd blur pass.", "2.0", 0.5,
                  8.0),
        doubleRow(host, inFreq, "freqSep_blur1_8", "blur strength #4", "Strength of the 4th blur pass.", "4.0", 0.5,
                  15.0),
        doubleRow(host, inFreq, "freqSep_blur1_16", "blur strength #5", "Strength of the 5th blur pass.", "10.0", 0.5,
                  30.0),
        doubleRow(host, inFreq, "freqSep_blur1_32", "blur strength #6", "Strength of the 6th blur pass.", "17.0", 0.5,
                  40.0),
        groupRow(inAdvanced, "freqSep_Advanced_Tone_Group", "tone", "advanced selection settings"),
        booleanRow(inTone, "freqSep_toneSelectBool", "tone", "Enables the spatial equalizer tone and mix adjustments.",
                   true),
        doubleRow(host, inTone, "freqSep_toneSelectVal", "bell curve narrowness",
                  "Affects how bright/dark values are removed from the effect.", "20", 0, 200),
        doubleRow(host, inTone, "freqSep_lumaBlend", "luma blend", "Blend between RGB channels and luma.", "0.5", 0, 1),
        doubleRow(host, inTone, "freqSep_toneSelectGamma", "mid select. gamma", "", "2.4", 1.1, 3.0),
    };

    std::vector<Param> rows =
        textureModuleHead(host, {.module = "freqSep",
                                 .displayName = "spatial equalizer",
                                 .groupLabel = "SPATIAL EQUALIZER",
                                 .groupHint = "Spatial equalizer module based on frequency separation",
                                 .pageLabel = "Spatial Equalizer"});
    // Hosts with the FilmLight suite show the advanced settings before the zone controls.
    const bool advancedFirst = host == HostKind::FilmLight;
    const std::vector<Param>& first = advancedFirst ? advanced : zoneControls;
    const std::vector<Param>& second = advancedFirst ? zoneControls : advanced;
    rows.insert(rows.end(), first.begin(), first.end());
    rows.insert(rows.end(), second.begin(), second.end());
    return rows;
}

} // namespace expected
