#pragma once

#include "framework/BaseModule.h"
#include "framework/ModuleDescribeContext.h"
#include "framework/ParamToolkit.h"
#include "plugin/BasePlugin.h"

#include <memory>
#include <string>
#include <vector>

namespace PAVO {

class ModulePresets;

/// One effect instance: its six modules with the presets of those that have
/// them, the render body and the GPU memory estimate on top of the instance
/// framework.
class TessalinePlugin : public BasePlugin {
public:
    TessalinePlugin(OfxImageEffectHandle handle, IBaseFactory* factory);
    ~TessalinePlugin() override;

    /// The modules in creation order; fewer than six when one failed to build.
    const std::vector<std::unique_ptr<BaseModule>>& modules() const { return modules_; }
    /// The module named `name`, or null.
    BaseModule* module(const std::string& name) const;
    std::vector<ModulePresets*> modulePresets() const override;

    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;

protected:
    void renderFrame(const OFX::RenderArguments& args) override;
    void forwardParamChange(OFX::ChangeReason reason, const std::string& name, bool applyingPreset) override;
    void beforeRender() override {}
    void afterPresetLoad(OFX::ChangeReason) override {}
    void updateVramEstimate(const OFX::VRAMRequirementArguments& args) override;

private:
    void createModules();
    /// The presets of `module`, or null when it has none.
    ModulePresets* presetsOf(const BaseModule& module) const;
    RenderContext computeRenderContext(const OFX::RenderArguments& args) const;
    /// The registry entry of the colour space a colour-managed host states for
    /// the source clip (logged once when it changes); -1 when it states none
    /// or one the effect has no encoding for. Called under the render lock.
    int statedEncoding();

    std::vector<std::unique_ptr<BaseModule>> modules_;
    std::vector<std::unique_ptr<ModulePresets>> presets_;
    /// Set while a module's rules run: the changes they make are not ruled on again.
    bool rulesActive_ = false;
    /// The source colour space the host stated last, as the log told it.
    std::string announcedColourspace_;
};

} // namespace PAVO
