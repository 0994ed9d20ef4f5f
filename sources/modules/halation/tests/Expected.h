#pragma once
// Expected declarations of the halation module (the same layout on every host).

#include "modules/expected/textureModuleRows.h"

#include <string>
#include <vector>

namespace expected {

inline std::vector<Param> halationParams(HostKind host) {
    const Where inModule{"group_halation_module", "page_halation_module"};
    const Where inAdvanced{"halation_AdvancedGroup", "page_halation_module"};
    // The labels' leading U+0394 (two UTF-8 bytes) is lost on FilmLight hosts.
    const std::string delta = host == HostKind::FilmLight ? "" : "\xCE\x94";

    std::vector<Param> rows = textureModuleHead(host, {.module = "halation",
                                                       .displayName = "halation",
                                                       .groupLabel = "HALATION",
                                                       .groupHint = "halation settings",
                                                       .pageLabel = "Halation"});
    const std::vector<Param> own{
        doubleRow(host, inModule, "halation_spatialStrength", "spatial spread",
                  "Adjusts the size of the halation phenomenon.", "2.0", 0.01, 5.0),
        doubleRow(host, inModule, "halation_hueFine", delta + " hue fine tune",
                  "Precisely adjusts the halation resulting hue.", "0", -0.015, 0.015),
        doubleRow(host, inModule, "halation_blend", "global blend",
                  "Blends the resulting halation from none to full effect.", "1.0", 0, 1),
        groupRow(inModule, "halation_AdvancedGroup", "advanced", "advanced halation settings"),
        doubleRow(host, inAdvanced, "halation_deltaSat", delta + " sat", "Adjusts the halation resulting saturation.",
                  "0.418", 0, 1),
        doubleRow(host, inAdvanced, "halation_deltaHue", delta + " hue", "Adjusts the halation resulting hue.", "0",
                  -0.5, 0.5),
        doubleRow(host, inAdvanced, "halation_deltaBrightness", delta + " brightness",
                  "Adjusts the halation resulting brightness.", "0.806", 0, 1),
        doubleRow(host, inAdvanced, "halation_highlightSeparation", "highlight sep. threshold",
                  "Threshold of the amplification of the highlights participation in the halation effect.", "8.0", 0,
                  8),
        doubleRow(host, inAdvanced, "halation_highlightSepBoost", "highlight sep. boost",
                  "Amount of amplification of the highlights participation in the halation effect.", "3.0", 0, 6),
        doubleRow(host, inAdvanced, "halation_midtonesProtect", "protect midtones",
                  "Prevent loss of definition by crushing low halation levels.", "0.7", 0, 1),
        booleanRow(inAdvanced, "halation_showSelection", "show halation zone", "Will show the halation result only.",
                   false),
    };
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
}

} // namespace expected
