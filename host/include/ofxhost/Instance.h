#pragma once

#include "ofxhost/Effect.h"
#include "ofxhost/ImageBuffer.h"
#include "ofxhost/Param.h"

#include <ofx/ofxImageEffect.h>

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ofxhost {

class Host;

/// How a render hands images to the plug-in.
enum class RenderPath {
    /// The CUDA path when the plug-in declares CUDA support, else the CPU path, as real hosts choose.
    Auto,
    /// CudaEnabled 1 with a null CUDA stream; images in host memory (the CPU runtime's device memory).
    Cuda,
    /// No GPU path enabled.
    Cpu,
    /// OpenCLEnabled 1 with a null command queue.
    OpenCL,
};

/// The arguments of one render (also those of a GPU-memory requirement query).
struct RenderRequest {
    double time = 0.0;
    OfxPointD renderScale{1.0, 1.0};
    /// Render window; the whole output image when absent.
    std::optional<OfxRectI> window;
    RenderPath path = RenderPath::Auto;
    /// The CUDA path's stream (null: none). The host does not wait for it:
    /// whoever made the stream synchronises it before reading the output.
    void* cudaStream = nullptr;
    /// "OfxImageEffectPropRenderQualityDraft".
    bool draft = false;
    /// Puts "OfxImageEffectPropThumbnailRender" = 1 into the render arguments.
    bool thumbnailArgument = false;
    /// Sets the source clip's integer "kOfxImageClipPropThumbnail" to 1 for this render.
    bool thumbnailClip = false;
    /// FilmLight mode only: "OfxImageEffectPropNoSpatialAwareness" is "true" instead of "false".
    bool noSpatialAwareness = false;
    bool sequential = false;
    bool interactive = false;
};

/// What a render did.
struct RenderResult {
    /// The status of the render action (or of begin-sequence-render when that failed).
    OfxStatus status = kOfxStatOK;
    /// The path actually used (Auto resolved).
    RenderPath path = RenderPath::Cpu;
};

/// The answer to FilmLight's get-VRAM-requirements action.
struct VramRequirements {
    OfxStatus status = kOfxStatOK;
    double required = 0.0;
    double wished = 0.0;
};

/// A value the plug-in set inside an undo block.
struct ParamChange {
    std::string name;
    ParamValue value;
};

/// An undo block the plug-in opened with paramEditBegin.
struct UndoBlock {
    std::string name;
    std::vector<ParamChange> changes;
    /// Whether the plug-in closed it (the host closes blocks left open and records a violation).
    bool closedByPlugin = false;
};

/// An effect instance of the loaded plug-in. The host creates and owns it
/// (Host::createInstance); its destruction sends the destroy-instance action.
class Instance : public Effect {
public:
    /// Builds the instance from a context's descriptor and sends the create-instance action.
    /// Throws HostError when the plug-in refuses it.
    Instance(Host& host, const EffectDescriptor& descriptor, const std::string& context);
    ~Instance() override;

    // Parameters as the host's user sees them --------------------------------

    /// Sets a value as a user edit: begin-instance-changed, instance-changed
    /// ("OfxChangeUserEdited") and end-instance-changed. The value must fit the
    /// kind (double takes int or double, integer and choice an int index, boolean
    /// a bool, string a string, string choice one of its option values) and the
    /// range; otherwise HostError. Returns the status of instance-changed.
    OfxStatus setParam(std::string_view name, const ParamValue& value, double time = 0.0);
    /// Presses a push button: the same three actions for the button.
    OfxStatus pressButton(std::string_view name, double time = 0.0);
    /// The current value; HostError for an unknown name or a kind without value.
    ParamValue param(std::string_view name) const;
    /// The current value as T (bool, int, double or std::string); HostError on another kind.
    template <class T>
    T paramAs(std::string_view name) const;
    /// The parameter itself (kind, properties); HostError for an unknown name.
    const Param& parameter(std::string_view name) const;
    /// Undo blocks in the order they were opened.
    std::vector<UndoBlock> undoBlocks() const;

    // Images and renders -------------------------------------------------------

    /// Gives the source clip its image; the output images of later renders have its size.
    void setSourceImage(ImageBuffer image);
    /// Moves the source clip's image out of the instance (without a copy), for a
    /// caller done with it; a later render needs a new one. HostError when the
    /// clip has no image.
    ImageBuffer takeSourceImage();
    /// The format of the output clip's images (default RGBA float).
    void setOutputFormat(PixelFormat format);
    /// The size and layout of later renders' output images; by default the
    /// source image's size and origin, rows packed.
    void setOutputLayout(int width, int height, ImageLayout layout);
    /// The output image of the last render; HostError before the first render.
    const ImageBuffer& outputImage() const;
    /// Moves the output image of the last render out of the instance (without a
    /// copy), so that it can be written while the next frame renders; HostError
    /// before the first render and when it was already taken.
    ImageBuffer takeOutputImage();
    /// Sends get-clip-preferences (recorded), begin-sequence-render, render and
    /// end-sequence-render. Needs a source image (HostError otherwise).
    RenderResult render(const RenderRequest& request = {});
    /// What the plug-in set in the last get-clip-preferences action.
    const PropertyCapture& clipPreferences() const { return clipPreferences_; }
    /// The colour spaces the plug-in prefers for its source clip, best first,
    /// as it answers get-clip-preferences now (OpenFX 1.5 colour management);
    /// empty when it prefers none or the host is older.
    std::vector<std::string> preferredSourceColourspaces();
    /// States the colour space of the source clip's images (OpenFX 1.5 colour
    /// management), as the plug-in named it among its preferences; HostError on
    /// an older host, which has no such property.
    void setSourceColourspace(const std::string& name);
    /// FilmLight mode: sends "uk.ltd.filmlight.GetVRAMRequirements" with the request's arguments.
    VramRequirements vramRequirements(const RenderRequest& request = {});

    // Plug-in side: called by the suite functions --------------------------------

    /// A paramSetValue by the plug-in: refused during renders (violation);
    /// otherwise stored, recorded in the open undo block and reported back as
    /// "OfxChangePluginEdited", nested when inside instance-changed.
    OfxStatus pluginSetsValue(Param& param, ParamValue value, double time);
    OfxStatus beginUndoBlock(std::string name);
    OfxStatus endUndoBlock();
    /// The render scale of the render in progress (1, 1 outside renders).
    OfxPointD currentRenderScale() const;

    /// Deepest nesting of instance-changed actions the host allows.
    static constexpr int kMaxChangeDepth = 16;

private:
    Param& paramNamed(std::string_view name) const;
    OfxStatus callAction(const char* action, PropertySet* inArgs, PropertySet* outArgs,
                         std::initializer_list<OfxStatus> alsoExpected = {});
    OfxStatus notifyChange(Param& param, const char* reason, double time);
    OfxStatus sendInstanceChanged(Param& param, const char* reason, double time);
    void closeBlocksLeftOpen(int actionLevel, const char* action);
    void recordClipPreferences();
    RenderPath resolve(RenderPath path) const;
    OfxRectI windowOf(const RenderRequest& request) const;
    /// An output image for the attached source image.
    ImageBuffer newOutputImage(const ImageBuffer& source) const;
    Clip& requireClip(std::string_view name) const;

    Host& host_;
    PropertyCapture clipPreferences_;
    std::atomic<int> rendering_{0};
    bool hasRendered_ = false;
    /// setOutputLayout's size (0: the source's) and layout.
    int outputWidth_ = 0, outputHeight_ = 0;
    ImageLayout outputLayout_;

    // Change and undo bookkeeping. Changes arrive on the main thread, as the
    // standard prescribes; the mutex guards what render threads may also touch.
    std::atomic<int> actionLevel_{0};
    int changeHandling_ = 0;
    int changedDepth_ = 0;
    struct OpenBlock {
        std::size_t index;
        int actionLevel;
    };
    mutable std::mutex stateMutex_;
    OfxPointD renderScale_{1.0, 1.0};
    std::vector<UndoBlock> undoBlocks_;
    std::vector<OpenBlock> openBlocks_;
};

extern template bool Instance::paramAs<bool>(std::string_view) const;
extern template int Instance::paramAs<int>(std::string_view) const;
extern template double Instance::paramAs<double>(std::string_view) const;
extern template std::string Instance::paramAs<std::string>(std::string_view) const;

} // namespace ofxhost
