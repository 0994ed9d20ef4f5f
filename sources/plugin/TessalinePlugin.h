#pragma once

#include "framework/BaseModule.h"
#include "framework/ModuleDescribeContext.h"
#include "framework/ParamToolkit.h"
#include "plugin/BasePlugin.h"

#include <memory>
#include <string>
#include <vector>

namespace PAVO {

class DiffusionModule;
class GrainModule;

/// One effect instance: its six modules, the render body, the GPU memory
/// estimate and the cross-module change rules on top of the instance framework.
class TessalinePlugin : public BasePlugin {
public:
    TessalinePlugin(OfxImageEffectHandle handle, IBaseFactory* factory);
    ~TessalinePlugin() override;

    /// The modules in creation order; fewer than six when one failed to build.
    const std::vector<std::unique_ptr<BaseModule>>& modules() const { return modules_; }
    /// The module named `name`, or null.
    BaseModule* module(const std::string& name) const;
    std::vector<BaseModule*> instanceModules() const override;

    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;

protected:
    void renderFrame(const OFX::RenderArguments& args) override;
    void forwardParamChange(OFX::ChangeReason reason, const std::string& name, bool applyingPreset) override;
    void beforeRender() override {}
    void afterPresetLoad(OFX::ChangeReason) override {}
    void updateVramEstimate(const OFX::VRAMRequirementArguments& args) override;

private:
    void createModules();
    void applyGrainRule(OFX::ChangeReason reason, const std::string& name);
    void applyDiffusionRule(OFX::ChangeReason reason, const std::string& name);
    RenderContext computeRenderContext(const OFX::RenderArguments& args) const;

    std::vector<std::unique_ptr<BaseModule>> modules_;
    GrainModule* grain_ = nullptr;
    DiffusionModule* diffusion_ = nullptr;
    bool grainRuleActive_ = false;
    bool diffusionRuleActive_ = false;
};

} // namespace PAVO
