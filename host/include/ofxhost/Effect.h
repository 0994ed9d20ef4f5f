#pragma once

#include "ofxhost/Clip.h"
#include "ofxhost/HostOptions.h"
#include "ofxhost/Param.h"
#include "ofxhost/PropertySet.h"

#include <ofx/ofxImageEffect.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ofxhost {

/// What an image-effect handle points at: an effect descriptor or an effect
/// instance, each with its property set, parameter set and clips.
class Effect {
public:
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;
    virtual ~Effect();

    PropertySet& properties() { return properties_; }
    const PropertySet& properties() const { return properties_; }
    ParamSet& params() { return *params_; }
    const ParamSet& params() const { return *params_; }
    /// Clips in definition order.
    const std::vector<std::unique_ptr<Clip>>& clips() const { return clips_; }
    /// The clip of that name, or null.
    Clip* findClip(std::string_view name) const;

    OfxImageEffectHandle handle() { return reinterpret_cast<OfxImageEffectHandle>(this); }
    /// The effect behind a handle; null for a null handle or one that is not a live effect.
    static Effect* fromHandle(OfxImageEffectHandle handle);

protected:
    Effect(PropertySet properties, std::unique_ptr<ParamSet> params);

    PropertySet properties_;
    std::unique_ptr<ParamSet> params_;
    std::vector<std::unique_ptr<Clip>> clips_;

private:
    static constexpr std::uint32_t kMagic = 0x45464658;
    std::uint32_t magic_ = kMagic;
};

/// The effect descriptor handed to describe, or a copy of it handed to
/// describe-in-context for one context. The plug-in defines clips and
/// parameters on it; property names the host refuses answer kOfxStatErrUnknown.
class EffectDescriptor : public Effect {
public:
    /// The descriptor of the describe action, for the bundle at bundlePath.
    EffectDescriptor(const std::string& bundlePath, const HostOptions& options);
    /// A context's descriptor: the describe descriptor's properties with the context set,
    /// and neither clips nor parameters yet.
    EffectDescriptor(const EffectDescriptor& described, const std::string& context);

    /// Defines a clip, or returns the one of that name already defined.
    Clip& defineClip(const std::string& name);
};

} // namespace ofxhost
