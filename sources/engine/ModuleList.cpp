#include "engine/ModuleList.h"

#include "framework/HostExtensions.h"
#include <cstring>

namespace PAVO {

namespace {

/// The entry of module class `Module`, whose gather() fills the record's block `Block`.
template <class Module, auto Block>
ModuleEntry entry(const char* name) {
    return {name, []() -> const ModuleIdentity& { return Module::descriptor().identity; },
            [](OFX::ImageEffect* owner) -> std::unique_ptr<BaseModule> {
                auto module = std::make_unique<Module>(owner);
                // Its controls are brought in step once it is whole.
                module->updateEnabledStates();
                return module;
            },
            &Module::describe,
            [](const BaseModule& module, TessalineModulesSettings& settings, double time) {
                settings.*Block = static_cast<const Module&>(module).gather(time);
            }};
}

using S = TessalineModulesSettings;

const ModuleEntry kModules[] = {
#define TESSALINE_ENTRY(Module, member) entry<Module, &S::member>(#member),
    TESSALINE_MODULES(TESSALINE_ENTRY)
#undef TESSALINE_ENTRY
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
#define TESSALINE_STAGE(Stage, member) stages.push_back(std::make_unique<BoundStage<Stage, &S::member>>());
    TESSALINE_STAGES(TESSALINE_STAGE)
#undef TESSALINE_STAGE
    return stages;
}

} // namespace PAVO
