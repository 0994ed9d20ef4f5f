#include "plugin/BasePlugin.h"

#include "utils/PluginLog.h"
#include "utils/UserFolders.h"

#include <ofxsupport/Exceptions.h>

namespace PAVO {

namespace {
IBaseFactory* recordedFactory = nullptr;

constexpr const char* kUndoBlockName = "PAVO OFX Edit";
} // namespace

IBaseFactory* baseFactory() { return recordedFactory; }
void setBaseFactory(IBaseFactory* factory) { recordedFactory = factory; }

std::mutex& BasePlugin::renderMutex() {
    static std::mutex mutex;
    return mutex;
}

BasePlugin::BasePlugin(OfxImageEffectHandle handle, IBaseFactory* factory)
    : OFX::ImageEffect(handle), factory_(factory), sourceClip_(fetchClip(kOfxImageEffectSimpleSourceClipName)),
      outputClip_(fetchClip(kOfxImageEffectOutputClipName)) {
    setBaseFactory(factory);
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
        if (!applyingPreset_) {
            if (name == "show_user_log")
                openFolder(factory_->getUserFolder() + "log" + kPathSeparator);
            else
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
