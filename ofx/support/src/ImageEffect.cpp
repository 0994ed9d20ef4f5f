/*
 * Builds effect descriptors and instances over the host's image effect suite and reads the render
 * and VRAM action arguments into plain structs. Every suite call goes through suite(), which
 * throws HostInadequate when the suite was never fetched. An instance is also a ParamSet over its
 * effect's parameter set, caches the clips it fetches by name, and is found again from an effect
 * handle through the instance-data property.
 */
#include "ofxsupport/ImageEffect.h"

#include "ofxsupport/Exceptions.h"
#include "ofxsupport/Host.h"

#include <ofx/ofxColour.h>
#include <ofx/ofxGPURender.h>

namespace OFX {

namespace {
const OfxImageEffectSuiteV1& suite() {
    const OfxImageEffectSuiteV1* s = hostSuites().imageEffect;
    if (!s) throw Exception::HostInadequate("the host's image effect suite is not available");
    return *s;
}

PropertySet effectProps(OfxImageEffectHandle handle) {
    OfxPropertySetHandle props = nullptr;
    Exception::throwSuiteStatus(suite().getPropertySet(handle, &props), "getting the effect properties");
    return PropertySet(props);
}

OfxRectI readRect(const PropertySet& props, const char* name) {
    // A rectangle is read as x1, y1, x2, y2 from the four indices of one property; a missing entry
    // throws.
    return {props.getInt(name, 0), props.getInt(name, 1), props.getInt(name, 2), props.getInt(name, 3)};
}

OfxPointD readScale(const PropertySet& props) {
    return {props.getDouble(kOfxImageEffectPropRenderScale, 0), props.getDouble(kOfxImageEffectPropRenderScale, 1)};
}
} // namespace

ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle)
    : handle_(handle), props_(effectProps(handle)) {
    OfxParamSetHandle params = nullptr;
    Exception::throwSuiteStatus(suite().getParamSet(handle, &params), "getting the parameter set");
    params_ = ParamSetDescriptor(params);
}

ClipDescriptor ImageEffectDescriptor::defineClip(const std::string& name) const {
    OfxPropertySetHandle props = nullptr;
    Exception::throwSuiteStatus(suite().clipDefine(handle_, name.c_str(), &props), "defining the clip " + name);
    return ClipDescriptor(PropertySet(props));
}

RenderArguments RenderArguments::read(const PropertySet& in) {
    RenderArguments a;
    // Time, scale and window have no fallback and throw when missing; the other arguments fall
    // back to off, null, no field or an empty string.
    a.time = in.getDouble(kOfxPropTime);
    a.renderScale = readScale(in);
    a.renderWindow = readRect(in, kOfxImageEffectPropRenderWindow);
    a.fieldToRender = in.getString(kOfxImageEffectPropFieldToRender, 0, kOfxImageFieldNone);
    a.openCLEnabled = in.getInt(kOfxImageEffectPropOpenCLEnabled, 0, 0) != 0;
    a.cudaEnabled = in.getInt(kOfxImageEffectPropCudaEnabled, 0, 0) != 0;
    a.metalEnabled = in.getInt(kOfxImageEffectPropMetalEnabled, 0, 0) != 0;
    // A queue or stream pointer is read only when its API is enabled for this render.
    if (a.openCLEnabled) a.openCLCommandQueue = in.getPointer(kOfxImageEffectPropOpenCLCommandQueue, 0, nullptr);
    if (a.cudaEnabled) a.cudaStream = in.getPointer(kOfxImageEffectPropCudaStream, 0, nullptr);
    if (a.metalEnabled) a.metalCommandQueue = in.getPointer(kOfxImageEffectPropMetalCommandQueue, 0, nullptr);
    a.noSpatialAwareness = in.getString(kOfxImageEffectPropNoSpatialAwareness, 0, "");
    a.thumbnailRender = in.getInt(kOfxImageEffectPropThumbnailRender, 0, 0) != 0;
    return a;
}

VRAMRequirementArguments VRAMRequirementArguments::read(const PropertySet& in) {
    VRAMRequirementArguments a;
    a.time = in.getDouble(kOfxPropTime);
    a.renderScale = readScale(in);
    a.renderWindow = readRect(in, kOfxImageEffectPropRenderWindow);
    // Unlike RenderArguments::read, every property here is read without fallback, so any one the
    // host leaves out throws.
    a.openCLEnabled = in.getInt(kOfxImageEffectPropOpenCLEnabled) != 0;
    a.cudaEnabled = in.getInt(kOfxImageEffectPropCudaEnabled) != 0;
    a.metalEnabled = in.getInt(kOfxImageEffectPropMetalEnabled) != 0;
    a.draft = in.getInt(kOfxImageEffectPropRenderQualityDraft) != 0;
    a.thumbnailRender = in.getInt(kOfxImageEffectPropThumbnailRender) != 0;
    return a;
}

bool ClipPreferencesSetter::setPreferredColourspaces(const std::string& clip,
                                                     const std::vector<std::string>& colourspaces) const {
    // The property name is the colourspace property's name, an underscore and the clip name, so
    // clip "Source" ends in "_Source".
    const std::string name = std::string(kOfxImageClipPropPreferredColourspaces) + "_" + clip;
    try {
        outArgs_.setStrings(name.c_str(), colourspaces);
        return true;
    } catch (const Exception::PropertyUnknownToHost&) {
        return false;
    }
}

// Static so it can run while the ParamSet base is built, before handle_ and props_ are
// initialised.
OfxParamSetHandle ImageEffect::paramSetOf(OfxImageEffectHandle handle) {
    OfxParamSetHandle params = nullptr;
    Exception::throwSuiteStatus(suite().getParamSet(handle, &params), "getting the parameter set");
    return params;
}

ImageEffect::ImageEffect(OfxImageEffectHandle handle)
    : ParamSet(paramSetOf(handle)), handle_(handle), props_(effectProps(handle)) {}

Clip* ImageEffect::fetchClip(const std::string& name) {
    // A clip is fetched from the host once per name; later calls return the cached object, which
    // the effect keeps owning.
    auto found = clips_.find(name);
    if (found != clips_.end()) return found->second.get();
    OfxImageClipHandle clip = nullptr;
    OfxPropertySetHandle props = nullptr;
    Exception::throwSuiteStatus(suite().clipGetHandle(handle_, name.c_str(), &clip, &props),
                                "fetching the clip " + name);
    return clips_.emplace(name, std::make_unique<Clip>(clip, PropertySet(props))).first->second.get();
}

ImageEffect* ImageEffect::fromHandle(const void* handle) {
    if (!handle) return nullptr;
    PropertySet props = effectProps(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)));
    // Gives null for a null handle or for an effect whose instance-data pointer is not set.
    return static_cast<ImageEffect*>(props.getPointer(kOfxPropInstanceData, 0, nullptr));
}

} // namespace OFX
