#include "modules/colorManagement/ColorManagementModule.h"

#include "framework/HostExtensions.h"
#include "modules/colorManagement/Encodings.h"

namespace PAVO {

namespace {
constexpr const char* kGroup = "colorManagementParamsGPD";
using S = ColorManagementSettings;
using Table = ModuleTable<S>;

std::vector<std::string> encodingLabels() {
    std::vector<std::string> labels;
    for (const EncodingEntry& encoding : kEncodings) labels.emplace_back(encoding.label);
    return labels;
}

} // namespace

const ModuleDescriptor<ColorManagementSettings>& colorManagementModule() {
    // The colour management belongs to no preset, follows no switch and has no
    // reset button: its entries carry no flag.
    static const ModuleDescriptor<ColorManagementSettings> module{
        .identity = {.name = "colorManagement",
                     .kind = ModuleKind::Framing,
                     .creationFailure = "Could not create COLOR MANAGEMENT module"},
        .table = Table{{{
            // The option index is the registry's, which the kernels receive.
            Table::choice(&S::cmsChoice, "colorManagement_cmsChoices", "i/o colorspace",
                          "All embedded colourspace transforms are back and forth transforms. Pixel data are carried "
                          "in and out as tagged here.",
                          kAcesCct, encodingLabels(), {}),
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
