#include "plugin/TessalinePlugin.h"

#include "engine/DevicePipeline.h"
#include "engine/ModuleList.h"
#include "engine/TessalineProcessor.h"
#include "framework/HostExtensions.h"
#include "modules/colorManagement/Encodings.h"
#include "presets/ModulePresets.h"
#include "utils/PluginLog.h"

#include <ofx/ofxColour.h>
#include <ofxsupport/Exceptions.h>

#include <stdexcept>

namespace PAVO {

namespace {
/// Clears a rule's guard on every way out of the rule.
class RuleGuard {
public:
    explicit RuleGuard(bool& active) : active_(active) { active_ = true; }
    ~RuleGuard() { active_ = false; }
    RuleGuard(const RuleGuard&) = delete;
    RuleGuard& operator=(const RuleGuard&) = delete;

private:
    bool& active_;
};
} // namespace

TessalinePlugin::TessalinePlugin(OfxImageEffectHandle handle, IBaseFactory* factory) : BasePlugin(handle, factory) {
    createModules();
}

TessalinePlugin::~TessalinePlugin() = default;

void TessalinePlugin::createModules() {
    for (const ModuleEntry& entry : moduleList()) {
        try {
            modules_.push_back(entry.create(this));
        } catch (const std::exception&) {
            // The instance lives on without this module and the ones after it.
            writeLogLine(entry.identity().creationFailure, kLogError, false);
            break;
        }
    }
    const std::string drtKey = presetDrtTarget_->getValue();
    for (const auto& m : modules_)
        if (m->supportsPresets()) presets_.push_back(std::make_unique<ModulePresets>(*m, *this, drtKey));
}

ModulePresets* TessalinePlugin::presetsOf(const BaseModule& module) const {
    for (const auto& p : presets_)
        if (&p->module() == &module) return p.get();
    return nullptr;
}

BaseModule* TessalinePlugin::module(const std::string& name) const {
    for (const auto& m : modules_)
        if (m->name() == name) return m.get();
    return nullptr;
}

std::vector<ModulePresets*> TessalinePlugin::modulePresets() const {
    std::vector<ModulePresets*> list;
    for (const auto& p : presets_) list.push_back(p.get());
    return list;
}

void TessalinePlugin::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (!applyingPreset_ && !rulesActive_ && args.reason != OFX::ChangeReason::PluginEdited) {
        RuleGuard guard(rulesActive_);
        for (const auto& m : modules_) m->applyParamRules(args.reason, name);
    }
    BasePlugin::changedParam(args, name);
}

RenderContext TessalinePlugin::computeRenderContext(const OFX::RenderArguments& args) const {
    RenderContext context;
    if (isFilmLightHost())
        context.reducedRender = args.noSpatialAwareness == "true";
    else
        context.reducedRender = args.renderScale.x < 1.0 || args.renderScale.y < 1.0;
    context.thumbnailRender =
        sourceClip_->props().getInt("kOfxImageClipPropThumbnail", 0, 0) != 0 || args.thumbnailRender;
    context.renderScale = args.renderScale.y;
    return context;
}

int TessalinePlugin::statedEncoding() {
    // Hosts without colour management (OpenFX 1.4) have no such property: nothing stated.
    const std::string stated = sourceClip_->props().getString(kOfxImageClipPropColourspace, 0, "");
    if (stated.empty()) return -1;
    const int encoding = encodingNamed(stated);
    if (stated != announcedColourspace_) {
        announcedColourspace_ = stated;
        writeLogLine(encoding >= 0 ? "The host states the source colour space \"" + stated + "\": rendering as \"" +
                                         kEncodings[encoding].label + "\""
                                   : "The host states the source colour space \"" + stated +
                                         "\", none of the effect's encodings: rendering as the parameter says",
                     kLogInfo, false);
    }
    return encoding;
}

void TessalinePlugin::renderFrame(const OFX::RenderArguments& args) {
    beforeRender();
    TessalineProcessor processor;
    const std::unique_ptr<OFX::Image> dst = outputClip_->fetchImage(args.time);
    const std::unique_ptr<OFX::Image> src = sourceClip_->fetchImage(args.time);
    if (!dst || !src) throw std::runtime_error("the host gave no source or output image for this frame");
    if (dst->pixelDepth() != src->pixelDepth() || dst->pixelComponents() != src->pixelComponents())
        throw OFX::Exception::Suite(kOfxStatErrValue, "source and output images differ in depth or components");

    processor.setDstImg(dst.get());
    processor.setSrcImg(src.get());
    processor.setGPURenderArgs(args.openCLEnabled, args.openCLCommandQueue, args.cudaEnabled, args.cudaStream,
                               args.metalEnabled, args.metalCommandQueue);
    processor.setRenderWindow(args.renderWindow);
    processor.setRenderTime(args.time);
    for (const auto& m : modules_) processor.registerModule(m->name(), m.get());

    RenderThreadMark renderThread;
    std::lock_guard<std::mutex> lock(renderMutex());
    renderContext_ = computeRenderContext(args);
    renderContext_.statedEncoding = statedEncoding();
    processor.setRenderContext(renderContext_);
    processor.gatherSettings(args.time, vramEstimate_);
    processor.process();
}

void TessalinePlugin::forwardParamChange(OFX::ChangeReason reason, const std::string& name, bool applyingPreset) {
    for (const auto& m : modules_) {
        if (name.rfind(m->name(), 0) != 0) continue;
        if (ModulePresets* presets = presetsOf(*m))
            presets->onParamChanged(reason, name, applyingPreset, *presetGlobal_);
        m->onParamChanged(reason, name);
        m->afterParamChange(name);
    }
}

void TessalinePlugin::updateVramEstimate(const OFX::VRAMRequirementArguments& args) {
    const int32_t width = args.renderWindow.x2 - args.renderWindow.x1;
    const int32_t height = args.renderWindow.y2 - args.renderWindow.y1;
    if (width == estimateWidth_ && height == estimateHeight_) return;
    estimateWidth_ = width;
    estimateHeight_ = height;
    vramEstimate_ = vramEstimate(width, height);
}

} // namespace PAVO
