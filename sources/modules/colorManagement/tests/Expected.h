#pragma once
// Expected declarations of the colour management module: its group on the
// global page (hidden on FilmLight hosts), the encoding choice (the camera
// encodings, then the footage encodings appended) and the gamut compression
// switch.

#include "modules/expected/textureModuleRows.h"

#include <vector>

namespace expected {

inline std::vector<Param> colorManagementParams(HostKind host) {
    const bool filmLight = host == HostKind::FilmLight;
    const Where inGroup{"colorManagementParamsGPD", "page_globalPresets"};

    Param group = groupRow({"", "page_globalPresets"}, "colorManagementParamsGPD", "COLOR MANAGEMENT", "");
    group.secret = filmLight;

    Param cms;
    cms.name = "colorManagement_cmsChoices";
    cms.kind = "choice";
    cms.label = "i/o colorspace";
    cms.hint = "All embedded colourspace transforms are back and forth transforms. Pixel data are carried in and out "
               "as tagged here.";
    cms.defaultValue = "0";
    cms.animates = false;
    cms.enabled = true;
    cms.secret = false;
    cms.evaluateOnChange = true;
    cms.parent = inGroup.parent;
    cms.page = inGroup.page;
    cms.options = {"ACES | ACEScct / ACES AP1", "Resolve | DaVinci Intermediate / DaVinci Wide Gamut",
                   "ARRI | LogC3 / Wide Gamut 3", "ARRI | LogC4 / Wide Gamut 4", "RED | Log3G10 / REDWideGamutRGB",
                   "SONY | SLog3 / SGamut3.Cine", "PANASONIC | V-Log / V-Gamut",
                   "BLACKMAGIC | BM Gen.5 Film curve / BM Wide Gamut RGB",
                   // The footage encodings, appended.
                   "ACES | ACEScg (linear) / ACES AP1", "LINEAR | linear / Rec.709 primaries",
                   "Rec.709 | BT.1886 (2.4 gamma) / Rec.709", "sRGB | IEC 61966-2-1 / Rec.709",
                   "Rec.2100 | PQ (ST 2084) / Rec.2020", "Rec.2100 | HLG / Rec.2020"};

    // U+1F449 (four UTF-8 bytes) opens the second paragraph; FilmLight hosts
    // lose its bytes and keep the blank after it.
    const std::string pointer = filmLight ? "" : "\xF0\x9F\x91\x89";
    const std::string rgcHint =
        "Enables or disables ACES reference gamut compress.\n\n" + pointer +
        " ACES reference gamut compress is the only mechanism that prevents out-of-gamut pixel values.\n"
        "Orvanne does not handle out-of-gamut values correctly. However, if you're using multiple instances,\n"
        "applying gamut compression each time can progressively alter highly saturated colors.";

    return {
        group,
        cms,
        booleanRow(inGroup, "colorManagement_rgcEnabled", "ACES reference gamut compress", rgcHint, false),
    };
}

} // namespace expected
