#pragma once

#include "engine/TessalineModulesSettings.h"
#include "framework/IBaseFactory.h"
#include "framework/ParamStore.h"

#include <ofxsupport/ImageEffect.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace PAVO {

/// The instance framework that does not depend on the module list: render
/// refusals, clip preferences, the generic parameter-change flow and the GPU
/// memory estimate of FilmLight hosts.
class BasePlugin : public OFX::ImageEffect {
public:
    BasePlugin(OfxImageEffectHandle handle, IBaseFactory* factory);

    void render(const OFX::RenderArguments& args) final;
    void getClipPreferences(OFX::ClipPreferencesSetter& setter) override;
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;
    void getVRAMRequirements(const OFX::VRAMRequirementArguments& args, double& required, double& wished) override;

    bool applyingPreset() const { return applyingPreset_; }
    const ParamMap& paramMap() const { return paramMap_; }
    OFX::StrChoiceParam* presetGlobal() const { return presetGlobal_; }
    OFX::StrChoiceParam* presetDrtTarget() const { return presetDrtTarget_; }
    void setApplyingPreset(bool on) { applyingPreset_ = on; }

    /// Serialises the settings gathering and all GPU work of the process.
    static std::mutex& renderMutex();

protected:
    virtual void renderFrame(const OFX::RenderArguments& args) = 0;
    virtual void forwardParamChange(OFX::ChangeReason reason, const std::string& name, bool applyingPreset) = 0;
    virtual void beforeRender() = 0;
    virtual void afterPresetLoad() = 0;
    virtual void updateVramEstimate(const OFX::VRAMRequirementArguments& args) = 0;

    IBaseFactory* factory_;
    OFX::Clip* sourceClip_;
    OFX::Clip* outputClip_;
    /// The instance's own registered parameters: the global preset menu and its status.
    ParamMap paramMap_;
    OFX::StrChoiceParam* presetGlobal_;
    OFX::StrChoiceParam* presetDrtTarget_;
    OFX::StringParam* lastPresetGlobal_;
    OFX::StringParam* recallPresetGlobal_;
    RenderContext renderContext_;
    bool applyingPreset_ = false;
    double vramEstimate_ = 0;
    int32_t estimateWidth_ = -1;
    int32_t estimateHeight_ = -1;
};

} // namespace PAVO
