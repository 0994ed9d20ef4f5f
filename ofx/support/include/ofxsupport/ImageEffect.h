#pragma once

#include "ofxsupport/Clips.h"
#include "ofxsupport/Params.h"
#include "ofxsupport/PropertySet.h"

#include <ofx/ofxImageEffect.h>

#include <map>
#include <memory>
#include <string>

namespace OFX {

/// The effect descriptor handed to describe and describe-in-context.
class ImageEffectDescriptor {
public:
    explicit ImageEffectDescriptor(OfxImageEffectHandle handle);

    const PropertySet& props() const { return props_; }
    const ParamSetDescriptor& params() const { return params_; }
    ClipDescriptor defineClip(const std::string& name) const;

private:
    OfxImageEffectHandle handle_;
    PropertySet props_;
    ParamSetDescriptor params_;
};

/// Why a parameter changed.
enum class ChangeReason { UserEdited, PluginEdited, Time };

struct InstanceChangedArgs {
    ChangeReason reason = ChangeReason::UserEdited;
    double time = 0;
    OfxPointD renderScale{1, 1};
};

/// The in-arguments of the render action.
struct RenderArguments {
    double time = 0;
    OfxPointD renderScale{1, 1};
    OfxRectI renderWindow{};
    std::string fieldToRender;
    bool openCLEnabled = false;
    bool cudaEnabled = false;
    bool metalEnabled = false;
    void* openCLCommandQueue = nullptr;
    void* cudaStream = nullptr;
    void* metalCommandQueue = nullptr;
    /// "OfxImageEffectPropNoSpatialAwareness" as the host sent it ("" when absent).
    std::string noSpatialAwareness;
    /// "OfxImageEffectPropThumbnailRender" (false when absent).
    bool thumbnailRender = false;

    static RenderArguments read(const PropertySet& inArgs);
};

/// The in-arguments of the GPU memory requirements action of FilmLight hosts.
struct VRAMRequirementArguments {
    double time = 0;
    OfxPointD renderScale{1, 1};
    OfxRectI renderWindow{};
    bool openCLEnabled = false;
    bool cudaEnabled = false;
    bool metalEnabled = false;
    bool draft = false;
    bool thumbnailRender = false;

    static VRAMRequirementArguments read(const PropertySet& inArgs);
};

/// Writes clip preferences into the out-arguments of the clip-preferences action.
class ClipPreferencesSetter {
public:
    explicit ClipPreferencesSetter(PropertySet outArgs) : outArgs_(outArgs) {}
    /// Sets the preferred colourspaces of one clip.
    /// Asks for the colourspaces of `clip`; false (nothing set) when the host
    /// does not know the property (it negotiated no colour management).
    bool setPreferredColourspaces(const std::string& clip, const std::vector<std::string>& colourspaces) const;

private:
    PropertySet outArgs_;
};

/// Base of an effect instance. Actions the effect does not override get the
/// library default from the dispatcher.
class ImageEffect : public ParamSet {
public:
    explicit ImageEffect(OfxImageEffectHandle handle);
    ~ImageEffect() override = default;

    OfxImageEffectHandle handle() const { return handle_; }
    const PropertySet& props() const { return props_; }

    /// The clip `name`, fetched once and kept.
    Clip* fetchClip(const std::string& name);

    virtual void render(const RenderArguments& args) = 0;
    virtual void getClipPreferences(ClipPreferencesSetter& setter) = 0;
    virtual void changedParam(const InstanceChangedArgs& args, const std::string& name) = 0;
    /// FilmLight's GPU memory requirements; both amounts are in bytes.
    virtual void getVRAMRequirements(const VRAMRequirementArguments& args, double& required, double& wished) = 0;

    /// The instance an effect handle belongs to, or null.
    static ImageEffect* fromHandle(const void* handle);

private:
    static OfxParamSetHandle paramSetOf(OfxImageEffectHandle handle);

    OfxImageEffectHandle handle_;
    PropertySet props_;
    std::map<std::string, std::unique_ptr<Clip>> clips_;
};

} // namespace OFX
