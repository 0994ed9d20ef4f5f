#include "modules/diffusion/DiffusionModule.h"

#include <array>
#include <cmath>

namespace PAVO {

namespace {
constexpr const char* kCuratedFilters = "diffusion_diffusionCuratedFilters";
constexpr const char* kRadius = "diffusion_radius_diffParam";
constexpr const char* kStrength = "diffusion_strength_diffParam";
constexpr const char* kHaloVsFlare = "diffusion_halo_vs_flare_diffParam";
constexpr const char* kEnhanceEnabled = "diffusion_enhanceEnabled";
constexpr const char* kHighlightSeparation = "diffusion_highlightSeparation";
constexpr const char* kHighlightSepBoost = "diffusion_highlightSepBoost";
constexpr const char* kSaturationBoost = "diffusion_saturationBoost";
constexpr const char* kColorTemp = "diffusion_colorTemp";

using S = DiffusionSettings;
using Table = ModuleTable<S>;

constexpr LayoutGroup kEnhancement{"diffusion_color_enhance_group", "diffusion enhancements", "diffusion enhancements",
                                   false};
/// The enhancement group's controls that follow "diffusion_enhanceEnabled".
constexpr std::array<const char*, 4> kEnhancementControls = {kHighlightSeparation, kHighlightSepBoost, kSaturationBoost,
                                                             kColorTemp};

/// A curated filter: its menu entry and the values it writes. The values are
/// single-precision constants; the parameters receive them widened to double.
struct CuratedFilter {
    const char* label;
    float radius;
    float strength;
    float haloVsFlare;
};

/// Entry 0 is the user-defined entry, whose values are the parameter defaults.
constexpr std::array<CuratedFilter, 9> kCuratedFilterList = {{
    {">> user-defined", 5.0f, 1.0f, 0.5f},
    {"Black Pro Mist", 20.0f, 0.341f, 0.589f},
    {"Classic Soft", 12.69f, 0.574f, 0.0f},
    {"Glimmer", 7.45f, 0.302f, 0.527f},
    {"HBM", 13.18f, 0.295f, 0.279f},
    {"Low Contrast", 0.14f, 0.79f, 1.0f},
    {"Radian Soft", 20.0f, 0.078f, 0.78f},
    {"Satin", 9.06f, 0.504f, 0.458f},
    {"SFX", 19.03f, 0.208f, 0.209f},
}};

/// The entry hand edits of the filter's values select.
constexpr int kUserDefinedFilter = 0;

std::vector<std::string> curatedFilterLabels() {
    std::vector<std::string> labels;
    for (const CuratedFilter& filter : kCuratedFilterList) labels.emplace_back(filter.label);
    return labels;
}

/// What the module derives from its values, in single precision from the
/// rounded halo vs flare, as the level radii and weights use them.
void deriveLevelShape(DiffusionSettings& s, const OFXParamStore&, double) {
    s.radiusGrowth = std::pow(s.haloVsFlare, 1.8073549f) * 2.8f + 1.2f;
    s.levelFalloff = std::pow(1.0f - s.haloVsFlare, 1.4150375f) * 1.6f + 1.4f;
}
} // namespace

const ModuleDescriptor<DiffusionSettings>& diffusionModule() {
    static const ModuleDescriptor<DiffusionSettings> module{
        .identity = {.name = "diffusion",
                     .creationFailure = "Could not create DIFFUSION module",
                     .pageLabel = "Diffusion",
                     .groupLabel = "DIFFUSION",
                     .groupHint = "Diffusion module",
                     .presetLabel = "diffusion"},
        .table = Table{{
            {
                Table::choice(nullptr, kCuratedFilters, "curated filters mix",
                              "Curated mix of parameters that emulate real-world diffusion filters.", 0,
                              curatedFilterLabels()),
                Table::number(&S::radius, kRadius, "radius", "Adjusts the size of the diffusion phenomenon.", 5.0, 0.01,
                              20.0),
                Table::number(&S::strength, kStrength, "strength", "Adjusts the intensity of the effect.", 1.0, 0.0,
                              1.0),
                Table::number(&S::haloVsFlare, kHaloVsFlare, "halo vs flare",
                              "Selects the type of the desired diffusion.", 0.5, 0.0, 1.0),
            },
            {
                Table::toggle(&S::enhanceEnabled, kEnhanceEnabled, "diffusion enhancements",
                              "Enables/Disables diffusion enhancements.", false)
                    .in(kEnhancement),
                Table::number(&S::highlightSeparation, kHighlightSeparation, "highlight sep. threshold",
                              "Threshold of the amplification of the highlights participation.", 8.0, 0.0, 8.0)
                    .in(kEnhancement),
                Table::number(&S::highlightSepBoost, kHighlightSepBoost, "highlight sep. boost",
                              "Amount of amplification of the highlights participation.", 5.0, 0.0, 10.0)
                    .in(kEnhancement),
                Table::number(&S::saturationBoost, kSaturationBoost, "saturation enhancement",
                              "Will improve the saturation conservation in the resulting diffusion.", 1.0, 0.75, 2.0)
                    .in(kEnhancement),
                Table::number(&S::colorTemp, kColorTemp, "color temperature",
                              "Will warm or cool the resulting diffusion.", 0.0, -200.0, 150.0)
                    .in(kEnhancement),
            },
        }},
        .complete = &deriveLevelShape};
    return module;
}

void DiffusionModule::updateControls(OFX::ChangeReason) {
    if (!isEnabled()) return;
    const bool enhance = store().getBool(kEnhanceEnabled);
    if (shownSwitch_ == true && shownEnhance_ == enhance) return;
    for (const char* control : kEnhancementControls) paramMap().at(control).param->setEnabled(enhance);
    paramMap().at(kEnhanceEnabled).param->setEnabled(true);
    shownSwitch_ = true;
    shownEnhance_ = enhance;
}

void DiffusionModule::updateEnabledStates() {
    shownSwitch_.reset();
    BaseModule::updateEnabledStates();
}

int DiffusionModule::curatedFilterChoice() const { return store().getInt(kCuratedFilters); }

void DiffusionModule::applyParamRules(OFX::ChangeReason, const std::string& paramName) {
    if (paramName.find("diffusionCuratedFilters") != std::string::npos)
        applyCuratedFilter();
    else if (paramName.find("_diffParam") != std::string::npos && curatedFilterChoice() != kUserDefinedFilter)
        store().setInt(kCuratedFilters, kUserDefinedFilter);
}

void DiffusionModule::applyCuratedFilter() {
    const int index = curatedFilterChoice();
    const bool listed = index >= 1 && index < static_cast<int>(kCuratedFilterList.size());
    const CuratedFilter& filter = kCuratedFilterList[listed ? static_cast<size_t>(index) : 0];
    store().setDouble(kRadius, filter.radius);
    store().setDouble(kStrength, filter.strength);
    store().setDouble(kHaloVsFlare, filter.haloVsFlare);
}

} // namespace PAVO
