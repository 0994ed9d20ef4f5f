#include "ofxhost/Instance.h"

#include "ActionArguments.h"
#include "ofxhost/Host.h"
#include "ofxhost/HostError.h"
#include "ofxhost/Status.h"

#include <ofx/ofxColour.h>
#include <ofx/ofxFilmLight.h>
#include <ofx/ofxGPURender.h>

#include <algorithm>
#include <sstream>

namespace ofxhost {

namespace {

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;
using Doubles = std::vector<double>;

constexpr std::initializer_list<OfxStatus> kRenderFailures = {kOfxStatFailed, kOfxStatErrMemory, kOfxStatErrUnsupported,
                                                              kOfxStatErrValue};

bool succeeded(OfxStatus status) { return status == kOfxStatOK || status == kOfxStatReplyDefault; }

/// Raises a counter for the life of a scope.
class Nesting {
public:
    explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

private:
    int& depth_;
};

PropertySet instanceProperties(const EffectDescriptor& descriptor, const std::string& context) {
    PropertySet p(descriptor.properties());
    p.put(kOfxPropType, Strings{kOfxTypeImageEffectInstance});
    p.define(kOfxImageEffectPropContext, Strings{context}, 1);
    p.define(kOfxPropInstanceData, std::vector<void*>{nullptr}, 1);
    p.define(kOfxPropIsInteractive, Ints{0}, 1);
    p.define(kOfxImageEffectPropProjectSize, Doubles{1920.0, 1080.0}, 2);
    p.define(kOfxImageEffectPropProjectExtent, Doubles{1920.0, 1080.0}, 2);
    p.define(kOfxImageEffectPropProjectOffset, Doubles{0.0, 0.0}, 2);
    p.define(kOfxImageEffectPropProjectPixelAspectRatio, Doubles{1.0}, 1);
    p.define(kOfxImageEffectInstancePropEffectDuration, Doubles{1.0}, 1);
    p.define(kOfxImageEffectInstancePropSequentialRender, Ints{0}, 1);
    p.define(kOfxImageEffectPropFrameRate, Doubles{24.0}, 1);
    return p;
}

std::string describeValue(const ParamValue& value) {
    return std::visit(
        [](const auto& v) {
            std::ostringstream text;
            text << std::boolalpha << v;
            return text.str();
        },
        value);
}

template <class T>
T boundOf(const Param& param, const char* property) {
    T bound{};
    param.properties().getValue<T>(property, 0, bound);
    return bound;
}

template <class T>
void requireInRange(const Param& param, T value) {
    const T low = boundOf<T>(param, kOfxParamPropMin);
    const T high = boundOf<T>(param, kOfxParamPropMax);
    if (value < low || value > high) {
        std::ostringstream text;
        text << "value " << value << " of " << param.name() << " is outside its range [" << low << ", " << high << "]";
        throw HostError(text.str());
    }
}

/// The value a user edit stores, or HostError when it does not fit the parameter.
ParamValue checkedUserValue(const Param& param, const ParamValue& value) {
    const std::string kind = paramKindName(param.kind());
    const auto mismatch = [&] {
        return HostError("parameter " + param.name() + " is a " + kind + " parameter; " + describeValue(value) +
                         " does not fit it");
    };
    switch (param.kind()) {
    case ParamKind::Double: {
        double number = 0.0;
        if (const auto* d = std::get_if<double>(&value))
            number = *d;
        else if (const auto* i = std::get_if<int>(&value))
            number = *i;
        else
            throw mismatch();
        requireInRange(param, number);
        return number;
    }
    case ParamKind::Integer: {
        const auto* i = std::get_if<int>(&value);
        if (i == nullptr) throw mismatch();
        requireInRange(param, *i);
        return *i;
    }
    case ParamKind::Boolean:
        if (!std::holds_alternative<bool>(value)) throw mismatch();
        return value;
    case ParamKind::Choice: {
        const auto* i = std::get_if<int>(&value);
        int count = 0;
        param.properties().dimension(kOfxParamPropChoiceOption, count);
        if (i == nullptr) throw mismatch();
        if (*i < 0 || *i >= count)
            throw HostError("choice " + std::to_string(*i) + " of " + param.name() + " is not one of its " +
                            std::to_string(count) + " options");
        return *i;
    }
    case ParamKind::StringChoice: {
        const auto* s = std::get_if<std::string>(&value);
        if (s == nullptr) throw mismatch();
        const auto values = param.properties().values(kOfxParamPropChoiceEnum);
        const Strings& options = std::get<Strings>(*values);
        if (std::find(options.begin(), options.end(), *s) == options.end())
            throw HostError("\"" + *s + "\" is not an option of " + param.name());
        return *s;
    }
    case ParamKind::String:
        if (!std::holds_alternative<std::string>(value)) throw mismatch();
        return value;
    case ParamKind::PushButton:
    case ParamKind::Group:
    case ParamKind::Page:
        break;
    }
    throw HostError("parameter " + param.name() + " is a " + kind + " and holds no value");
}

} // namespace

Instance::Instance(Host& host, const EffectDescriptor& descriptor, const std::string& context)
    : Effect(instanceProperties(descriptor, context), std::make_unique<ParamSet>(descriptor.params(), *this)),
      host_(host) {
    for (const auto& clip : descriptor.clips()) clips_.push_back(std::make_unique<Clip>(*clip, *this));
    const OfxStatus status =
        callAction(kOfxActionCreateInstance, nullptr, nullptr, {kOfxStatFailed, kOfxStatErrMemory});
    if (!succeeded(status)) throw HostError("the plug-in refused to create an instance: " + statusName(status));
}

Instance::~Instance() {
    try {
        callAction(kOfxActionDestroyInstance, nullptr, nullptr);
    } catch (...) {
        // The host is tearing down; nothing more can be reported.
    }
}

OfxStatus Instance::setParam(std::string_view name, const ParamValue& value, double time) {
    Param& param = paramNamed(name);
    param.store(checkedUserValue(param, value));
    return notifyChange(param, kOfxChangeUserEdited, time);
}

OfxStatus Instance::pressButton(std::string_view name, double time) {
    Param& param = paramNamed(name);
    if (param.kind() != ParamKind::PushButton) throw HostError(param.name() + " is not a push button");
    return notifyChange(param, kOfxChangeUserEdited, time);
}

ParamValue Instance::param(std::string_view name) const { return paramNamed(name).value(); }

template <class T>
T Instance::paramAs(std::string_view name) const {
    const ParamValue value = param(name);
    if (const T* typed = std::get_if<T>(&value)) return *typed;
    throw HostError("parameter " + std::string(name) + " holds a value of another type");
}

template bool Instance::paramAs<bool>(std::string_view) const;
template int Instance::paramAs<int>(std::string_view) const;
template double Instance::paramAs<double>(std::string_view) const;
template std::string Instance::paramAs<std::string>(std::string_view) const;

const Param& Instance::parameter(std::string_view name) const { return paramNamed(name); }

Param& Instance::paramNamed(std::string_view name) const {
    Param* param = params_->find(name);
    if (param == nullptr) throw HostError("unknown parameter " + std::string(name));
    return *param;
}

std::vector<UndoBlock> Instance::undoBlocks() const {
    std::lock_guard lock(stateMutex_);
    return undoBlocks_;
}

Clip& Instance::requireClip(std::string_view name) const {
    Clip* clip = findClip(name);
    if (clip == nullptr) throw HostError("the plug-in defined no clip " + std::string(name));
    return *clip;
}

void Instance::setSourceImage(ImageBuffer image) {
    const Doubles size{static_cast<double>(image.width()), static_cast<double>(image.height())};
    requireClip(kOfxImageEffectSimpleSourceClipName).attach(std::move(image));
    properties_.put(kOfxImageEffectPropProjectSize, size);
    properties_.put(kOfxImageEffectPropProjectExtent, size);
}

ImageBuffer Instance::takeSourceImage() {
    std::optional<ImageBuffer> image = requireClip(kOfxImageEffectSimpleSourceClipName).detach();
    if (!image) throw HostError("the source clip has no image");
    return std::move(*image);
}

void Instance::setOutputFormat(PixelFormat format) {
    requireClip(kOfxImageEffectOutputClipName).setFormat(std::move(format));
}

const ImageBuffer& Instance::outputImage() const {
    const ImageBuffer* image = requireClip(kOfxImageEffectOutputClipName).image();
    if (!hasRendered_ || image == nullptr) throw HostError("nothing has been rendered yet");
    return *image;
}

ImageBuffer Instance::takeOutputImage() {
    outputImage();
    return std::move(*requireClip(kOfxImageEffectOutputClipName).detach());
}

RenderPath Instance::resolve(RenderPath path) const {
    if (path != RenderPath::Auto) return path;
    const auto cuda = properties_.values(kOfxImageEffectPropCudaRenderSupported);
    const auto* texts = cuda ? std::get_if<Strings>(&*cuda) : nullptr;
    const bool declared =
        texts != nullptr && !texts->empty() && (texts->front() == "true" || texts->front() == "needed");
    return declared ? RenderPath::Cuda : RenderPath::Cpu;
}

void Instance::setOutputLayout(int width, int height, ImageLayout layout) {
    outputWidth_ = width;
    outputHeight_ = height;
    outputLayout_ = layout;
}

ImageBuffer Instance::newOutputImage(const ImageBuffer& source) const {
    const PixelFormat& format = requireClip(kOfxImageEffectOutputClipName).format();
    if (outputWidth_ > 0) return ImageBuffer(outputWidth_, outputHeight_, format, outputLayout_);
    return ImageBuffer(source.width(), source.height(), format, {source.layout().origin, 0});
}

OfxRectI Instance::windowOf(const RenderRequest& request) const {
    if (request.window) return *request.window;
    const ImageBuffer* source = requireClip(kOfxImageEffectSimpleSourceClipName).image();
    if (source == nullptr) throw HostError("no render window and no source image to take it from");
    if (outputWidth_ > 0) {
        const OfxPointI origin = outputLayout_.origin;
        return {origin.x, origin.y, origin.x + outputWidth_, origin.y + outputHeight_};
    }
    return source->bounds();
}

void Instance::recordClipPreferences() {
    PropertySet outArgs = detail::clipPreferenceArguments(*this, host_.options());
    callAction(kOfxImageEffectActionGetClipPreferences, nullptr, &outArgs);
    clipPreferences_ = outArgs.capture();
}

std::vector<std::string> Instance::preferredSourceColourspaces() {
    recordClipPreferences();
    const std::string name =
        std::string(kOfxImageClipPropPreferredColourspaces) + "_" + kOfxImageEffectSimpleSourceClipName;
    return clipPreferences_.has(name) ? clipPreferences_.strings(name) : std::vector<std::string>{};
}

void Instance::setSourceColourspace(const std::string& name) {
    if (!host_.options().atLeast15())
        throw HostError("an OpenFX 1.4 host cannot state a clip's colour space (it is OpenFX 1.5 colour management)");
    requireClip(kOfxImageEffectSimpleSourceClipName)
        .properties()
        .define(kOfxImageClipPropColourspace, Strings{name}, 1);
}

RenderResult Instance::render(const RenderRequest& request) {
    Clip& source = requireClip(kOfxImageEffectSimpleSourceClipName);
    Clip& output = requireClip(kOfxImageEffectOutputClipName);
    const ImageBuffer* sourceImage = source.image();
    if (sourceImage == nullptr) throw HostError("no source image to render");
    output.attach(newOutputImage(*sourceImage));
    hasRendered_ = true;

    const RenderResult planned{kOfxStatOK, resolve(request.path)};
    const OfxRectI window = windowOf(request);
    recordClipPreferences();
    source.properties().put(kClipPropThumbnail, Ints{request.thumbnailClip ? 1 : 0});
    {
        std::lock_guard lock(stateMutex_);
        renderScale_ = request.renderScale;
    }

    RenderResult result = planned;
    PropertySet sequenceArgs = detail::sequenceArguments(request, planned.path, host_.options());
    PropertySet renderArgs = detail::renderArguments(request, planned.path, window, host_.options());
    ++rendering_;
    result.status = callAction(kOfxImageEffectActionBeginSequenceRender, &sequenceArgs, nullptr,
                               {kOfxStatFailed, kOfxStatErrMemory});
    if (succeeded(result.status)) {
        result.status = callAction(kOfxImageEffectActionRender, &renderArgs, nullptr, kRenderFailures);
        callAction(kOfxImageEffectActionEndSequenceRender, &sequenceArgs, nullptr, {kOfxStatFailed});
    }
    --rendering_;

    for (const auto& clip : clips_) {
        if (const std::size_t lent = clip->lentImages()) {
            host_.recordViolation(std::to_string(lent) + " image(s) of clip " + clip->name() +
                                  " not released by the end of the render");
            clip->reclaimImages();
        }
    }
    std::lock_guard lock(stateMutex_);
    renderScale_ = {1.0, 1.0};
    return result;
}

VramRequirements Instance::vramRequirements(const RenderRequest& request) {
    if (!host_.options().filmLight)
        throw HostError("get-VRAM-requirements is a FilmLight action; the host is not in FilmLight mode");
    PropertySet inArgs = detail::vramArguments(request, resolve(request.path), windowOf(request));
    PropertySet outArgs;
    outArgs.define(kFilmLightPropVRAMRequired, Doubles{0.0, 0.0}, 2);
    VramRequirements result;
    result.status = callAction(kFilmLightActionGetVRAMRequirements, &inArgs, &outArgs);
    result.required = outArgs.getDouble(kFilmLightPropVRAMRequired, 0);
    result.wished = outArgs.getDouble(kFilmLightPropVRAMRequired, 1);
    return result;
}

OfxStatus Instance::callAction(const char* action, PropertySet* inArgs, PropertySet* outArgs,
                               std::initializer_list<OfxStatus> alsoExpected) {
    const int level = ++actionLevel_;
    const OfxStatus status = host_.callAction(action, handle(), inArgs, outArgs, alsoExpected);
    closeBlocksLeftOpen(level, action);
    --actionLevel_;
    return status;
}

OfxStatus Instance::notifyChange(Param& param, const char* reason, double time) {
    Nesting handling(changeHandling_);
    PropertySet bracketArgs;
    bracketArgs.define(kOfxPropChangeReason, Strings{reason}, 1);
    callAction(kOfxActionBeginInstanceChanged, &bracketArgs, nullptr);
    const OfxStatus status = sendInstanceChanged(param, reason, time);
    callAction(kOfxActionEndInstanceChanged, &bracketArgs, nullptr);
    return status;
}

OfxStatus Instance::sendInstanceChanged(Param& param, const char* reason, double time) {
    Nesting handling(changeHandling_);
    Nesting depth(changedDepth_);
    PropertySet args;
    args.define(kOfxPropType, Strings{kOfxTypeParameter}, 1);
    args.define(kOfxPropName, Strings{param.name()}, 1);
    args.define(kOfxPropChangeReason, Strings{reason}, 1);
    args.define(kOfxPropTime, Doubles{time}, 1);
    args.define(kOfxImageEffectPropRenderScale, Doubles{1.0, 1.0}, 2);
    return callAction(kOfxActionInstanceChanged, &args, nullptr);
}

OfxStatus Instance::pluginSetsValue(Param& param, ParamValue value, double time) {
    if (rendering_ > 0) {
        host_.recordViolation("parameter " + param.name() + " set during a render");
        return kOfxStatFailed;
    }
    param.store(value);
    {
        std::lock_guard lock(stateMutex_);
        if (!openBlocks_.empty())
            undoBlocks_[openBlocks_.back().index].changes.push_back({param.name(), std::move(value)});
    }
    if (changedDepth_ == 0) {
        notifyChange(param, kOfxChangePluginEdited, time);
    } else if (changedDepth_ >= kMaxChangeDepth) {
        host_.recordViolation("instance-changed recursion deeper than " + std::to_string(kMaxChangeDepth) +
                              ": the change of " + param.name() + " is not reported");
    } else {
        sendInstanceChanged(param, kOfxChangePluginEdited, time);
    }
    return kOfxStatOK;
}

OfxStatus Instance::beginUndoBlock(std::string name) {
    if (changeHandling_ == 0)
        host_.recordViolation("undo block \"" + name + "\" opened outside instance-changed handling");
    std::lock_guard lock(stateMutex_);
    undoBlocks_.push_back({std::move(name), {}, false});
    openBlocks_.push_back({undoBlocks_.size() - 1, actionLevel_.load()});
    return kOfxStatOK;
}

OfxStatus Instance::endUndoBlock() {
    {
        std::lock_guard lock(stateMutex_);
        if (!openBlocks_.empty()) {
            undoBlocks_[openBlocks_.back().index].closedByPlugin = true;
            openBlocks_.pop_back();
            return kOfxStatOK;
        }
    }
    host_.recordViolation("paramEditEnd without an open undo block");
    return kOfxStatFailed;
}

void Instance::closeBlocksLeftOpen(int actionLevel, const char* action) {
    std::vector<std::string> leftOpen;
    {
        std::lock_guard lock(stateMutex_);
        while (!openBlocks_.empty() && openBlocks_.back().actionLevel == actionLevel) {
            leftOpen.push_back(undoBlocks_[openBlocks_.back().index].name);
            openBlocks_.pop_back();
        }
    }
    for (const auto& name : leftOpen)
        host_.recordViolation("undo block \"" + name + "\" left open at the end of " + action);
}

OfxPointD Instance::currentRenderScale() const {
    std::lock_guard lock(stateMutex_);
    return renderScale_;
}

} // namespace ofxhost
