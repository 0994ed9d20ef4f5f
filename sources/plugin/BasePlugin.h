#pragma once

#include "engine/TessalineModulesSettings.h"
#include "framework/IBaseFactory.h"
#include "framework/ParamStore.h"
#include "presets/PresetInstance.h"
#include "presets/PresetRecords.h"

#include <ofxsupport/ImageEffect.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace PAVO {

/// The instance framework that does not depend on the module list: render
/// refusals, clip preferences, the generic parameter-change flow with the
/// global page's preset commands, and the GPU memory estimate of FilmLight hosts.
class BasePlugin : public OFX::ImageEffect, public IPresetInstance {
public:
    BasePlugin(OfxImageEffectHandle handle, IBaseFactory* factory);

    void render(const OFX::RenderArguments& args) final;
    void getClipPreferences(OFX::ClipPreferencesSetter& setter) override;
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;
    void getVRAMRequirements(const OFX::VRAMRequirementArguments& args, double& required, double& wished) override;

    bool applyingPreset() const override { return applyingPreset_; }
    void setApplyingPreset(bool on) override { applyingPreset_ = on; }
    const ParamMap& paramMap() const { return paramMap_; }
    OFX::StrChoiceParam* presetGlobal() const { return presetGlobal_; }
    OFX::StrChoiceParam* presetDrtTarget() const { return presetDrtTarget_; }

    // What preset loads and exports use
    IBaseFactory& presetFactory() const override { return *factory_; }
    const ParamMap& instanceParams() const override { return paramMap_; }
    OFX::StrChoiceParam& presetGlobalParam() const override { return *presetGlobal_; }
    OFX::StrChoiceParam& presetDrtTargetParam() const override { return *presetDrtTarget_; }
    OFX::StringParam& lastPresetGlobalParam() const override { return *lastPresetGlobal_; }
    OFX::StringParam& recallPresetGlobalParam() const override { return *recallPresetGlobal_; }
    std::unique_ptr<ModulePreset>& globalPresetRecord() override { return globalPresetRecord_; }

    /// Serialises the settings gathering and all GPU work of the process.
    static std::mutex& renderMutex();

protected:
    virtual void renderFrame(const OFX::RenderArguments& args) = 0;
    virtual void forwardParamChange(OFX::ChangeReason reason, const std::string& name, bool applyingPreset) = 0;
    virtual void beforeRender() = 0;
    void afterPresetLoad(OFX::ChangeReason reason) override = 0;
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
    /// The record named "global" of the last preset built.
    std::unique_ptr<ModulePreset> globalPresetRecord_;
    double vramEstimate_ = 0;
    int32_t estimateWidth_ = -1;
    int32_t estimateHeight_ = -1;
};

} // namespace PAVO
