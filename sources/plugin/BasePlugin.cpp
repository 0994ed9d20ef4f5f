#include "plugin/BasePlugin.h"

#include "framework/BaseModule.h"
#include "framework/GlobalPage.h"
#include "presets/ModulePresets.h"
#include "presets/PresetCommands.h"
#include "utils/PluginLog.h"
#include "utils/UserFolders.h"

#include <ofxsupport/Exceptions.h>

#include <cstdio>

namespace PAVO {

namespace {
constexpr const char* kUndoBlockName = "PAVO OFX Edit";
} // namespace

std::mutex& BasePlugin::renderMutex() {
    static std::mutex mutex;
    return mutex;
}

BasePlugin::BasePlugin(OfxImageEffectHandle handle, IBaseFactory* factory)
    : OFX::ImageEffect(handle), factory_(factory), sourceClip_(fetchClip(kOfxImageEffectSimpleSourceClipName)),
      outputClip_(fetchClip(kOfxImageEffectOutputClipName)),
      presetGlobal_(fetchParam<OFX::StrChoiceParam>(look_params::kPresetMenu)),
      presetDrtTarget_(fetchParam<OFX::StrChoiceParam>(look_params::kDrtTarget)),
      lastPresetGlobal_(fetchParam<OFX::StringParam>(look_params::kLastPreset)),
      recallPresetGlobal_(fetchParam<OFX::StringParam>(look_params::kRecallPreset)) {
    setBaseFactory(factory);
    for (const ParamDef& def : lookPresetParams()) paramMap_[def.name] = registeredEntry(*this, def);
    fillPresetChoice(*presetGlobal_, presetDrtTarget_->getValue());
}

void BasePlugin::render(const OFX::RenderArguments& args) {
    if (outputClip_->pixelDepth() != kOfxBitDepthFloat || outputClip_->pixelComponents() != kOfxImageComponentRGBA)
        throw OFX::Exception::Suite(kOfxStatErrUnsupported, "rendering into an output that is not float RGBA");
    try {
        renderFrame(args);
    } catch (const OFX::Exception::Suite&) {
        throw;
    } catch (const std::exception& e) {
        writeLogLine(std::string("Render exception: ") + e.what(), kLogError, false);
        throw OFX::Exception::Suite(kOfxStatFailed, e.what());
    } catch (...) {
        writeLogLine("Render exception: unknown exception", kLogError, false);
        throw OFX::Exception::Suite(kOfxStatFailed, "unknown exception");
    }
}

void BasePlugin::getClipPreferences(OFX::ClipPreferencesSetter& setter) {
    setter.setPreferredColourspaces(kOfxImageEffectSimpleSourceClipName, {"ACEScct"});
}

void BasePlugin::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) {
    beginEditBlock(kUndoBlockName);
    try {
        const auto own = paramMap_.find(name);
        if (own != paramMap_.end() && !own->second.flags.changeHandled)
            std::printf("paramName %s triggers render on change, skipping changedParam evaluation\n", name.c_str());
        else if (!applyingPreset_) {
            if (name == "show_user_log")
                openUserSubfolder(factory_->getUserFolder(), "log");
            else if (handlePresetCommand(*this, factory_->getDialogs(), args.reason, name))
                forwardParamChange(args.reason, name, applyingPreset_);
        }
    } catch (...) {
        endEditBlock();
        throw;
    }
    endEditBlock();
}

void BasePlugin::getVRAMRequirements(const OFX::VRAMRequirementArguments& args, double& required, double& wished) {
    updateVramEstimate(args);
    required = vramEstimate_;
    wished = vramEstimate_;
}

} // namespace PAVO
