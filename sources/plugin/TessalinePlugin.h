#pragma once

#include "framework/ParamToolkit.h"
#include "modules/ModuleDescribeContext.h"
#include "plugin/BasePlugin.h"

namespace PAVO {

/// One effect instance: the render body, the GPU memory estimate and the
/// module-specific change rules on top of the generic instance framework.
class TessalinePlugin : public BasePlugin {
public:
    TessalinePlugin(OfxImageEffectHandle handle, IBaseFactory* factory);

    /// Declares the six modules' parameters in the order hosts receive them;
    /// FilmLight hosts get the conform settings after the grain module.
    static void describeModules(const ParamToolkit& toolkit, const ModuleDescribeContext& context);

protected:
    void renderFrame(const OFX::RenderArguments& args) override;
    void forwardParamChange(OFX::ChangeReason reason, const std::string& name, bool applyingPreset) override;
    void beforeRender() override {}
    void afterPresetLoad() override {}
    void updateVramEstimate(const OFX::VRAMRequirementArguments& args) override;

private:
    RenderContext computeRenderContext(const OFX::RenderArguments& args) const;
};

} // namespace PAVO
