#include "modules/colorManagement/ColorManagementModule.h"

#include "framework/HostExtensions.h"

namespace PAVO {

namespace {
constexpr const char* kGroup = "colorManagementParamsGPD";
using S = ColorManagementSettings;
using Table = ModuleTable<S>;

} // namespace

const ModuleDescriptor<ColorManagementSettings>& colorManagementModule() {
    // The colour management belongs to no preset, follows no switch and has no
    // reset button: its entries carry no flag.
    static const ModuleDescriptor<ColorManagementSettings> module{
        .identity = {.name = "colorManagement",
                     .kind = ModuleKind::Framing,
                     .creationFailure = "Could not create COLOR MANAGEMENT module"},
        .table = Table{{{
            // The option index is what the kernels receive: keep the order.
            Table::choice(&S::cmsChoice, "colorManagement_cmsChoices", "i/o colorspace",
                          "All embedded colourspace transforms are back and forth transforms. Pixel data are carried "
                          "in and out as tagged here.",
                          0,
                          {"ACES | ACEScct / ACES AP1", "Resolve | DaVinci Intermediate / DaVinci Wide Gamut",
                           "ARRI | LogC3 / Wide Gamut 3", "ARRI | LogC4 / Wide Gamut 4",
                           "RED | Log3G10 / REDWideGamutRGB", "SONY | SLog3 / SGamut3.Cine",
                           "PANASONIC | V-Log / V-Gamut", "BLACKMAGIC | BM Gen.5 Film curve / BM Wide Gamut RGB",
                           // The footage encodings, appended so that stored choices keep their meaning.
                           "ACES | ACEScg (linear) / ACES AP1", "LINEAR | linear / Rec.709 primaries",
                           "Rec.709 | BT.1886 (2.4 gamma) / Rec.709", "sRGB | IEC 61966-2-1 / Rec.709",
                           "Rec.2100 | PQ (ST 2084) / Rec.2020", "Rec.2100 | HLG / Rec.2020"},
                          {}),
            Table::toggle(&S::rgcEnabled, "colorManagement_rgcEnabled", "ACES reference gamut compress",
                          "Enables or disables ACES reference gamut compress.\n\n"
                          "\xF0\x9F\x91\x89 ACES reference gamut compress is the only mechanism that prevents "
                          "out-of-gamut pixel values.\n"
                          "Orvanne does not handle out-of-gamut values correctly. However, if you're using multiple "
                          "instances,\n"
                          "applying gamut compression each time can progressively alter highly saturated colors.",
                          false, {}),
        }}}};
    return module;
}

void ColorManagementModule::describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context) {
    // FilmLight hosts manage colour themselves: the group is declared, hidden.
    const bool hidden = isFilmLightHost();
    // Like every module group on the global page it starts a column; a hidden
    // group would only leave an empty one.
    if (context.globalPage && !hidden) context.globalPage->appendPageChild(kOfxParamPageSkipColumn);
    const OFX::ParamDescriptor group =
        toolkit.defineLayoutGroup({"", context.globalPage}, kGroup, "COLOR MANAGEMENT", "", true);
    group.setSecret(hidden);
    descriptor().table.describe(toolkit, {kGroup, context.globalPage});
}

} // namespace PAVO
