/*
 * Builds the in-argument property sets that the host passes to render-related actions: render,
 * begin and end sequence, the VRAM query and get-clip-preferences. Each builder starts from a
 * fresh PropertySet and gives most properties a fixed dimension, so a plug-in writing past it gets
 * kOfxStatErrBadIndex. defineScale and defineGpuFlags are shared by several builders, so those
 * values match from one action to the next. The GPU flags from defineGpuFlags appear only when
 * options.atLeast15() holds. The clip-preference set is Open, so the plug-in may add per-clip
 * properties the host did not define, except names refused for a pre-1.5 host.
 */
#include "ActionArguments.h"

#include <ofx/ofxColour.h>
#include <ofx/ofxGPURender.h>

namespace ofxhost::detail {

namespace {

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;
using Doubles = std::vector<double>;
using Pointers = std::vector<void*>;

// Only a 1.5 host knows the GPU render flags.
void defineGpuFlags(PropertySet& args, const RenderRequest& request, RenderPath path, const HostOptions& options) {
    // A host below 1.5 leaves every GPU property undefined, so a plug-in reading one gets
    // kOfxStatErrUnknown rather than 0.
    if (!options.atLeast15()) return;
    args.define(kOfxImageEffectPropOpenCLEnabled, Ints{path == RenderPath::OpenCL ? 1 : 0}, 1);
    args.define(kOfxImageEffectPropCudaEnabled, Ints{path == RenderPath::Cuda ? 1 : 0}, 1);
    // Metal is always reported as disabled, whatever path was resolved.
    args.define(kOfxImageEffectPropMetalEnabled, Ints{0}, 1);
    // The stream and queue properties exist only for the path in use; the CUDA stream comes from
    // the request, while the OpenCL queue is defined as null.
    if (path == RenderPath::Cuda) args.define(kOfxImageEffectPropCudaStream, Pointers{request.cudaStream}, 1);
    if (path == RenderPath::OpenCL) args.define(kOfxImageEffectPropOpenCLCommandQueue, Pointers{nullptr}, 1);
}

// Dimension 2 holds x then y; a half-size render, for example, gives {0.5, 0.5}.
void defineScale(PropertySet& args, const RenderRequest& request) {
    args.define(kOfxImageEffectPropRenderScale, Doubles{request.renderScale.x, request.renderScale.y}, 2);
}

// Orders the rectangle as x1, y1, x2, y2, the layout of the four-value window property.
Ints windowValues(const OfxRectI& window) { return {window.x1, window.y1, window.x2, window.y2}; }

} // namespace

// The field is always none. The thumbnail property exists only when the request asks for it. The
// no-spatial-awareness property exists only in FilmLight mode and is a string, not an int.
PropertySet renderArguments(const RenderRequest& request, RenderPath path, const OfxRectI& window,
                            const HostOptions& options) {
    PropertySet args;
    args.define(kOfxPropTime, Doubles{request.time}, 1);
    args.define(kOfxImageEffectPropFieldToRender, Strings{kOfxImageFieldNone}, 1);
    args.define(kOfxImageEffectPropRenderWindow, windowValues(window), 4);
    defineScale(args, request);
    args.define(kOfxImageEffectPropSequentialRenderStatus, Ints{request.sequential ? 1 : 0}, 1);
    args.define(kOfxImageEffectPropInteractiveRenderStatus, Ints{request.interactive ? 1 : 0}, 1);
    args.define(kOfxImageEffectPropRenderQualityDraft, Ints{request.draft ? 1 : 0}, 1);
    defineGpuFlags(args, request, path, options);
    if (request.thumbnailArgument) args.define(kOfxImageEffectPropThumbnailRender, Ints{1}, 1);
    if (options.filmLight)
        args.define(kOfxImageEffectPropNoSpatialAwareness, Strings{request.noSpatialAwareness ? "true" : "false"}, 1);
    return args;
}

// The frame range is the single frame [time, time] with step 1; time 12, for example, gives {12,
// 12}.
PropertySet sequenceArguments(const RenderRequest& request, RenderPath path, const HostOptions& options) {
    PropertySet args;
    args.define(kOfxImageEffectPropFrameRange, Doubles{request.time, request.time}, 2);
    args.define(kOfxImageEffectPropFrameStep, Doubles{1.0}, 1);
    args.define(kOfxPropIsInteractive, Ints{request.interactive ? 1 : 0}, 1);
    defineScale(args, request);
    args.define(kOfxImageEffectPropSequentialRenderStatus, Ints{request.sequential ? 1 : 0}, 1);
    args.define(kOfxImageEffectPropInteractiveRenderStatus, Ints{request.interactive ? 1 : 0}, 1);
    defineGpuFlags(args, request, path, options);
    return args;
}

// Unlike renderArguments, this defines the GPU flags whatever the host version, and always defines
// the thumbnail flag, as 0 when not asked.
PropertySet vramArguments(const RenderRequest& request, RenderPath path, const OfxRectI& window) {
    PropertySet args;
    args.define(kOfxPropTime, Doubles{request.time}, 1);
    defineScale(args, request);
    args.define(kOfxImageEffectPropRenderWindow, windowValues(window), 4);
    args.define(kOfxImageEffectPropOpenCLEnabled, Ints{path == RenderPath::OpenCL ? 1 : 0}, 1);
    args.define(kOfxImageEffectPropCudaEnabled, Ints{path == RenderPath::Cuda ? 1 : 0}, 1);
    args.define(kOfxImageEffectPropMetalEnabled, Ints{0}, 1);
    args.define(kOfxImageEffectPropRenderQualityDraft, Ints{request.draft ? 1 : 0}, 1);
    args.define(kOfxImageEffectPropThumbnailRender, Ints{request.thumbnailArgument ? 1 : 0}, 1);
    return args;
}

// Per-clip properties are named by appending "_" and the clip name, e.g.
// "OfxImageClipPropDepth_Source".
PropertySet clipPreferenceArguments(const Effect& instance, const HostOptions& options) {
    PropertySet args(PropertySet::Openness::Open);
    // For a pre-1.5 host, each clip's preferred-colourspaces name is refused, so setting it gives
    // kOfxStatErrUnknown even though the set is open.
    if (!options.atLeast15())
        for (const auto& clip : instance.clips())
            args.refuse(std::string(kOfxImageClipPropPreferredColourspaces) + "_" + clip->name());
    // Starts as premultiplied and takes the output clip's value when that clip is found.
    std::string premultiplication = kOfxImagePreMultiplied;
    for (const auto& clip : instance.clips()) {
        const PropertySet& clipProps = clip->properties();
        args.define("OfxImageClipPropComponents_" + clip->name(), Strings{clip->format().components}, 1);
        args.define("OfxImageClipPropDepth_" + clip->name(), Strings{clip->format().depth}, 1);
        // getDouble throws HostError when the clip lacks a pixel aspect ratio; instance clips
        // define it at construction.
        args.define("OfxImageClipPropPAR_" + clip->name(), Doubles{clipProps.getDouble(kOfxImagePropPixelAspectRatio)},
                    1);
        if (clip->name() == kOfxImageEffectOutputClipName)
            premultiplication = clipProps.getString(kOfxImageEffectPropPreMultiplication);
    }
    // Read from the instance's own properties; getDouble throws HostError if the frame rate is
    // absent.
    args.define(kOfxImageEffectPropFrameRate, Doubles{instance.properties().getDouble(kOfxImageEffectPropFrameRate)},
                1);
    args.define(kOfxImageClipPropFieldOrder, Strings{kOfxImageFieldNone}, 1);
    args.define(kOfxImageEffectPropPreMultiplication, Strings{premultiplication}, 1);
    // Continuous samples and frame-varying start at 0, so a plug-in that leaves them alone reports
    // neither.
    args.define(kOfxImageClipPropContinuousSamples, Ints{0}, 1);
    args.define(kOfxImageEffectFrameVarying, Ints{0}, 1);
    return args;
}

} // namespace ofxhost::detail
