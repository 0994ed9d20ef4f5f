#include "modules/globalSettings/GlobalSettingsModule.h"

#include "modules/globalSettings/ResolutionFactor.h"

#include <cstdio>
#include <iterator>
#include <vector>

namespace PAVO {

namespace {
constexpr const char* kResolution = "globalSettings_resolution";
constexpr const char* kResolutionCustom = "globalSettings_resolutionCustom";
constexpr const char* kRoiEnabled = "globalSettings_roiEnabled";
constexpr const char* kRoi = "globalSettings_roi";
constexpr const char* kRoiCustom = "globalSettings_roiCustom";
constexpr const char* kRoiShow = "globalSettings_roiShow";
constexpr const char* kRoiZoom = "globalSettings_roiZoom";
constexpr const char* kRoiOffsetWidth = "globalSettings_roiOffsetWidth";
constexpr const char* kRoiOffsetHeight = "globalSettings_roiOffsetHeight";
constexpr const char* kPreviewTextures = "globalSettings_previewTextures";

using S = GlobalSettings;
using Table = ModuleTable<S>;

constexpr LayoutGroup kResolutionGroup{"gsResolutionParamsGPD", "resolution factor", "", true};
constexpr LayoutGroup kRoiGroup{"gsRoiParamsGPD", "region of interest", "", true};
constexpr LayoutGroup kRoiTransformGroup{"gsRoiTransformGPD", "region transform", "", false, &kRoiGroup};

struct Resolution {
    const char* label;
    double factor; ///< radii are given for HD / 2K
};
/// The resolution choices in option order; "custom" and "auto" follow them.
/// 720p is 0.667, not 2/3.
constexpr Resolution kResolutions[] = {
    {"720p", 0.667}, {"HD / 2K", 1.0}, {"UHD / 4K", 2.0}, {"Ultra High Res (8K)", 4.0}};
constexpr int32_t kResolutionCustomChoice = static_cast<int32_t>(std::size(kResolutions));
/// "auto": the factor of the frame's height, known only when a frame renders.
constexpr int32_t kResolutionAutoChoice = kResolutionCustomChoice + 1;

/// Output ratios (width / height) of choices 1 to 8; "none" precedes them and
/// "custom" follows.
constexpr double kRoiRatios[] = {1.33, 1.66, 1.78, 1.85, 2.0, 2.35, 2.39, 2.4};
constexpr int32_t kRoiCustomChoice = static_cast<int32_t>(std::size(kRoiRatios)) + 1;

/// The factor a resolution choice stands for; none for "custom" and "auto",
/// which the custom field does not show.
std::optional<double> resolutionFactor(int32_t choice) {
    if (choice < 0 || choice >= kResolutionCustomChoice) return std::nullopt;
    return kResolutions[choice].factor;
}

/// The ratio a region-of-interest choice stands for; none when the custom field is in use.
std::optional<double> roiRatio(int32_t choice) {
    if (choice < 1 || choice >= kRoiCustomChoice) return std::nullopt;
    return kRoiRatios[choice - 1];
}

std::vector<std::string> resolutionOptions() {
    std::vector<std::string> options;
    for (const Resolution& r : kResolutions) options.emplace_back(r.label);
    options.emplace_back("custom");
    options.emplace_back("auto (from frame height)");
    return options;
}

/// "none", each ratio printed with "%f" cut to four characters ("2.00"), "custom".
std::vector<std::string> roiOptions() {
    std::vector<std::string> options{"none"};
    for (double ratio : kRoiRatios) {
        char text[32];
        std::snprintf(text, sizeof text, "%f", ratio);
        options.emplace_back(text, 4);
    }
    options.emplace_back("custom");
    return options;
}
/// The value of a choice at `time`: its fixed value, else the custom field's.
double valueInUse(std::optional<double> choiceValue, const OFXParamStore& store, const char* customName, double time) {
    return choiceValue ? *choiceValue : store.getDoubleAt(customName, time);
}

/// The factor and the ratio in use, and whether the region of interest is active.
void deriveConform(GlobalSettings& s, const OFXParamStore& store, double time) {
    const int32_t resolution = store.getIntAt(kResolution, time);
    const int32_t roi = store.getIntAt(kRoi, time);
    // "auto" leaves the factor of an HD frame until the render knows the frame.
    s.resolutionFromHeight = resolution == kResolutionAutoChoice;
    s.resolutionFactor =
        s.resolutionFromHeight
            ? 1.f
            : static_cast<float>(valueInUse(resolutionFactor(resolution), store, kResolutionCustom, time));
    s.roiActive = roi > 0 && store.getBoolAt(kRoiEnabled, time);
    s.roiRatio = static_cast<float>(valueInUse(roiRatio(roi), store, kRoiCustom, time));
}
} // namespace

const ModuleDescriptor<GlobalSettings>& globalSettingsModule() {
    // The conform settings belong to no preset, follow no switch and have no
    // reset button: their entries carry no flag.
    static const ModuleDescriptor<GlobalSettings> module{
        .identity = {.name = "globalSettings",
                     .kind = ModuleKind::Framing,
                     .creationFailure = "Could not create GLOBAL SETTINGS module"},
        .table = Table{{{
            Table::choice(nullptr, kResolution, "resolution",
                          "Set project resolution to apply resolution adaptation on textural effects.", 1,
                          resolutionOptions(), {})
                .in(kResolutionGroup),
            Table::number(nullptr, kResolutionCustom, "custom resolution", "", 1.0, kResolutionFactorMin,
                          kResolutionFactorMax, {})
                .in(kResolutionGroup),
            Table::toggle(nullptr, kRoiEnabled, "enables region of interest", "Show region of interest.", false, {})
                .in(kRoiGroup),
            Table::choice(nullptr, kRoi, "output ratio", "Set region of interest by ratio.", 0, roiOptions(), {})
                .in(kRoiGroup),
            Table::number(nullptr, kRoiCustom, "custom ratio", "", 1.0, 0.01, 5.0, {}).in(kRoiGroup),
            Table::toggle(&S::roiShow, kRoiShow, "show image borders", "Show image borders.", false, {}).in(kRoiGroup),
            Table::number(&S::roiZoom, kRoiZoom, "zoom", "", 1.0, 1.0, 4.0, {}).in(kRoiTransformGroup),
            Table::number(&S::roiOffsetWidth, kRoiOffsetWidth, "offset width", "", 0.0, -0.5, 0.5, {})
                .in(kRoiTransformGroup),
            Table::number(&S::roiOffsetHeight, kRoiOffsetHeight, "offset height", "", 0.0, -0.5, 0.5, {})
                .in(kRoiTransformGroup),
            // Declared last, so that every earlier parameter keeps its place.
            Table::toggle(&S::previewTextures, kPreviewTextures, "textures in previews",
                          "Runs the texture modules in reduced-scale previews and thumbnails too, with every size "
                          "scaled to the preview, so that a proxy shows the look. Off: previews show the colour "
                          "transforms only.",
                          false, {})
                .in(kResolutionGroup),
        }}},
        .complete = &deriveConform};
    return module;
}

void GlobalSettingsModule::describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context) {
    const ModuleGroup group =
        toolkit.makeModuleGroup("", context.globalPage, descriptor().identity.name, "CONFORM SETTINGS", "", false);
    descriptor().table.describe(toolkit, {group.group.name(), &group.page});
}

void GlobalSettingsModule::updateControls(OFX::ChangeReason) {
    const int32_t resolution = store().getInt(kResolution);
    const int32_t roi = store().getInt(kRoi);
    // Hosts refuse parameter sets during a render, so the custom fields are
    // brought in step here, on every change of a conform parameter.
    showValueInUse(kResolutionCustom, resolutionFactor(resolution));
    showValueInUse(kRoiCustom, roiRatio(roi));

    const bool customResolution = resolution == kResolutionCustomChoice;
    if (resolutionCustomEnabled_ != customResolution) {
        setControlEnabled(kResolutionCustom, customResolution);
        resolutionCustomEnabled_ = customResolution;
    }
    const bool roiOn = store().getBool(kRoiEnabled);
    for (const char* name : {kRoi, kRoiZoom, kRoiOffsetWidth, kRoiOffsetHeight, kRoiShow})
        setControlEnabled(name, roiOn);
    setControlEnabled(kRoiCustom, roiOn && roi == kRoiCustomChoice);
}

void GlobalSettingsModule::showValueInUse(const std::string& customName, std::optional<double> choiceValue) {
    // Only a differing value is written: each set comes back as a nested change.
    if (choiceValue && store().getDouble(customName) != *choiceValue) store().setDouble(customName, *choiceValue);
}

void GlobalSettingsModule::setControlEnabled(const std::string& name, bool on) const {
    paramMap().at(name).param->setEnabled(on);
}

} // namespace PAVO
