#include "ofxhost/Effect.h"

#include <ofx/ofxColour.h>
#include <ofx/ofxFilmLight.h>
#include <ofx/ofxGPURender.h>

#include <algorithm>

namespace ofxhost {

namespace {

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;

// The effect descriptor's properties the host knows, with the standard's
// defaults; the plug-in cannot set any other.
PropertySet describeProperties(const std::string& bundlePath, const HostOptions& options) {
    PropertySet p(PropertySet::Openness::Closed);
    p.define(kOfxPropType, Strings{kOfxTypeImageEffect}, 1);
    p.define(kOfxPluginPropFilePath, Strings{bundlePath}, 1);
    p.define(kOfxPropLabel, Strings{""}, 1);
    p.define(kOfxPropShortLabel, Strings{""}, 1);
    p.define(kOfxPropLongLabel, Strings{""}, 1);
    p.define(kOfxPropPluginDescription, Strings{""}, 1);
    p.define(kOfxImageEffectPluginPropGrouping, Strings{""}, 1);
    p.define(kOfxImageEffectPropSupportedContexts, Strings{});
    p.define(kOfxImageEffectPropSupportedPixelDepths, Strings{});
    p.define(kOfxImageEffectPluginPropSingleInstance, Ints{0}, 1);
    p.define(kOfxImageEffectPluginPropHostFrameThreading, Ints{1}, 1);
    p.define(kOfxImageEffectPropSupportsMultiResolution, Ints{1}, 1);
    p.define(kOfxImageEffectPropSupportsTiles, Ints{1}, 1);
    p.define(kOfxImageEffectPropTemporalClipAccess, Ints{0}, 1);
    p.define(kOfxImageEffectPluginPropFieldRenderTwiceAlways, Ints{1}, 1);
    p.define(kOfxImageEffectPropSupportsMultipleClipDepths, Ints{0}, 1);
    p.define(kOfxImageEffectPropSupportsMultipleClipPARs, Ints{0}, 1);
    if (options.atLeast15()) {
        for (const char* gpu : {kOfxImageEffectPropCudaRenderSupported, kOfxImageEffectPropCudaStreamSupported,
                                kOfxImageEffectPropOpenCLRenderSupported, kOfxImageEffectPropMetalRenderSupported})
            p.define(gpu, Strings{"false"}, 1);
        p.define(kOfxImageEffectPropNoSpatialAwareness, Strings{"false"}, 1);
        p.define(kOfxImageEffectPropColourManagementStyle, Strings{kOfxImageEffectColourManagementNone}, 1);
    }
    if (options.filmLight) p.define(kFilmLightPropGetVRAMRequirementsSupported, Ints{0}, 1);
    for (const auto& name : options.refusedEffectProperties) p.refuse(name);
    return p;
}

} // namespace

Effect::Effect(PropertySet properties, std::unique_ptr<ParamSet> params)
    : properties_(std::move(properties)), params_(std::move(params)) {}

Effect::~Effect() { magic_ = 0; }

Clip* Effect::findClip(std::string_view name) const {
    const auto it = std::find_if(clips_.begin(), clips_.end(), [&](const auto& c) { return c->name() == name; });
    return it == clips_.end() ? nullptr : it->get();
}

Effect* Effect::fromHandle(OfxImageEffectHandle handle) {
    auto* effect = reinterpret_cast<Effect*>(handle);
    return effect != nullptr && effect->magic_ == kMagic ? effect : nullptr;
}

EffectDescriptor::EffectDescriptor(const std::string& bundlePath, const HostOptions& options)
    : Effect(describeProperties(bundlePath, options), std::make_unique<ParamSet>()) {}

EffectDescriptor::EffectDescriptor(const EffectDescriptor& described, const std::string& context)
    : Effect(described.properties_, std::make_unique<ParamSet>()) {
    properties_.define(kOfxImageEffectPropContext, Strings{context}, 1);
}

Clip& EffectDescriptor::defineClip(const std::string& name) {
    if (Clip* existing = findClip(name)) return *existing;
    clips_.push_back(std::make_unique<Clip>(name));
    return *clips_.back();
}

} // namespace ofxhost
