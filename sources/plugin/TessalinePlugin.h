#pragma once

#include "plugin/BasePlugin.h"

namespace PAVO {

/// One effect instance: the render body, the GPU memory estimate and the
/// module-specific change rules on top of the generic instance framework.
class TessalinePlugin : public BasePlugin {
public:
    TessalinePlugin(OfxImageEffectHandle handle, IBaseFactory* factory);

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
