#include "engine/ModuleList.h"

#include "framework/HostExtensions.h"
#include "modules/colorManagement/ColorManagementModule.h"
#include "modules/diffusion/DiffusionModule.h"
#include "modules/diffusion/DiffusionStage.h"
#include "modules/freqSep/FreqSepModule.h"
#include "modules/freqSep/FreqSepStage.h"
#include "modules/globalSettings/GlobalSettingsModule.h"
#include "modules/grain/GrainModule.h"
#include "modules/grain/GrainStage.h"
#include "modules/halation/HalationModule.h"
#include "modules/halation/HalationStage.h"

#include <cstring>

namespace PAVO {

namespace {

/// The entry of module class `Module`, whose gather() fills the record's block `Block`.
template <class Module, auto Block>
constexpr ModuleEntry entry(const char* name, const char* creationFailure) {
    return {name, creationFailure,
            [](OFX::ImageEffect* owner) -> std::unique_ptr<BaseModule> { return std::make_unique<Module>(owner); },
            &Module::describe,
            [](const BaseModule& module, TessalineModulesSettings& settings, double time) {
                settings.*Block = static_cast<const Module&>(module).gather(time);
            }};
}

using S = TessalineModulesSettings;

const ModuleEntry kModules[] = {
    entry<ColorManagementModule, &S::colorManagement>("colorManagement", "Could not create COLOR MANAGEMENT module"),
    entry<GlobalSettingsModule, &S::globalSettings>("globalSettings", "Could not create GLOBAL SETTINGS module"),
    entry<FreqSepModule, &S::freqSep>("freqSep", "Could not create FREQSEP module"),
    entry<HalationModule, &S::halation>("halation", "Could not create HALATION module"),
    entry<DiffusionModule, &S::diffusion>("diffusion", "Could not create DIFFUSION module"),
    entry<GrainModule, &S::grain>("grain", "Could not create GRAIN module"),
};

constexpr const char* kConformModule = "globalSettings";

} // namespace

std::span<const ModuleEntry> moduleList() { return kModules; }

void describeModules(const ParamToolkit& toolkit, const ModuleDescribeContext& context) {
    const bool conformLast = isFilmLightHost();
    for (const ModuleEntry& module : kModules)
        if (!(conformLast && std::strcmp(module.name, kConformModule) == 0)) module.describe(toolkit, context);
    if (conformLast)
        for (const ModuleEntry& module : kModules)
            if (std::strcmp(module.name, kConformModule) == 0) module.describe(toolkit, context);
}

std::vector<std::unique_ptr<RenderStage>> makeRenderStages() {
    std::vector<std::unique_ptr<RenderStage>> stages;
    stages.push_back(std::make_unique<BoundStage<DiffusionStage, &S::diffusion>>());
    stages.push_back(std::make_unique<BoundStage<HalationStage, &S::halation>>());
    stages.push_back(std::make_unique<BoundStage<FreqSepStage, &S::freqSep>>());
    stages.push_back(std::make_unique<BoundStage<GrainStage, &S::grain>>());
    return stages;
}

} // namespace PAVO
