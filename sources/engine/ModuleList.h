#pragma once
// The modules of the effect, listed once: what creates, describes and gathers
// each module, and the render stages of those that draw on the frame.

#include "engine/RenderStage.h"
#include "framework/BaseModule.h"
#include "framework/ModuleDescribeContext.h"

#include <memory>
#include <span>
#include <vector>

namespace PAVO {

struct ModuleEntry {
    /// The module's block in the render settings, which its identity names too.
    const char* name;
    const ModuleIdentity& (*identity)();
    /// The module, registered and with its controls in step; throws when the
    /// host lacks one of its parameters.
    std::unique_ptr<BaseModule> (*create)(OFX::ImageEffect* owner);
    void (*describe)(const ParamToolkit& toolkit, const ModuleDescribeContext& context);
    /// Writes the module's block of the render settings, read at `time`.
    void (*gather)(const BaseModule& module, TessalineModulesSettings& settings, double time);
};

/// The modules in creation order, which is also the order of their blocks in
/// the settings record.
std::span<const ModuleEntry> moduleList();

/// Declares every module's parameters in the order hosts receive them:
/// creation order, except that FilmLight hosts get the conform settings last.
void describeModules(const ParamToolkit& toolkit, const ModuleDescribeContext& context);

/// New render stages, in the order a frame runs them.
std::vector<std::unique_ptr<RenderStage>> makeRenderStages();

} // namespace PAVO
