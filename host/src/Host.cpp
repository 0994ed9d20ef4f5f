#include "ofxhost/Host.h"

#include "Bundle.h"
#include "Suites.h"
#include "ofxhost/HostError.h"
#include "ofxhost/Status.h"

#include <ofx/ofxGPURender.h>
#include <ofx/ofxTessalineDialogs.h>
#include <ofx/ofxTessalineHost.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>

namespace ofxhost {

namespace {

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;

std::atomic<Host*> gCurrent{nullptr};

const std::vector<std::string> kHostContexts = {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral};

const void* fetchSuiteEntry(OfxPropertySetHandle, const char* name, int version) {
    Host* host = Host::current();
    if (host == nullptr || name == nullptr) return nullptr;
    return host->fetchSuite(name, version);
}

bool succeeded(OfxStatus status) { return status == kOfxStatOK || status == kOfxStatReplyDefault; }

DescribeCapture captureOf(const EffectDescriptor& descriptor) {
    DescribeCapture capture;
    capture.effect = descriptor.properties().capture();
    for (const auto& clip : descriptor.clips()) capture.clips.push_back({clip->name(), clip->properties().capture()});
    for (const auto& param : descriptor.params().params())
        capture.params.push_back({param->name(), param->kind(), param->properties().capture()});
    return capture;
}

} // namespace

const CapturedParam* DescribeCapture::param(std::string_view name) const {
    const auto it = std::find_if(params.begin(), params.end(), [&](const auto& p) { return p.name == name; });
    return it == params.end() ? nullptr : &*it;
}

const CapturedClip* DescribeCapture::clip(std::string_view name) const {
    const auto it = std::find_if(clips.begin(), clips.end(), [&](const auto& c) { return c.name == name; });
    return it == clips.end() ? nullptr : &*it;
}

Host::Host(HostOptions options) : options_(std::move(options)) {
    defineHostDescriptor();
    ofxHost_.host = descriptor_.handle();
    ofxHost_.fetchSuite = fetchSuiteEntry;
    Host* expected = nullptr;
    if (!gCurrent.compare_exchange_strong(expected, this))
        throw HostError("another Host already exists; a plug-in binary serves one host at a time");
}

Host::~Host() {
    try {
        unload();
    } catch (const std::exception& e) {
        std::cerr << "ofx host: unload failed: " << e.what() << '\n';
    }
    gCurrent = nullptr;
}

Host* Host::current() { return gCurrent.load(); }

void Host::defineHostDescriptor() {
    auto& p = descriptor_;
    p.define(kOfxPropType, Strings{kOfxTypeImageEffectHost}, 1);
    p.define(kOfxPropName, Strings{options_.name}, 1);
    p.define(kOfxPropLabel, Strings{options_.label}, 1);
    p.define(kOfxPropVersion, Ints{1, 0, 0});
    p.define(kOfxPropVersionLabel, Strings{"1.0.0"}, 1);
    p.define(kOfxPropAPIVersion, Ints{1, options_.atLeast15() ? 5 : 4});
    p.define(kOfxPropHostOSHandle, std::vector<void*>{nullptr}, 1);
    p.define(kOfxImageEffectHostPropIsBackground, Ints{options_.isBackground ? 1 : 0}, 1);
    p.define(kOfxImageEffectPropSupportsOverlays, Ints{0}, 1);
    p.define(kOfxImageEffectPropSupportsMultiResolution, Ints{0}, 1);
    p.define(kOfxImageEffectPropSupportsTiles, Ints{1}, 1);
    p.define(kOfxImageEffectPropTemporalClipAccess, Ints{0}, 1);
    p.define(kOfxImageEffectPropSupportsMultipleClipDepths, Ints{0}, 1);
    p.define(kOfxImageEffectPropSupportsMultipleClipPARs, Ints{0}, 1);
    p.define(kOfxImageEffectPropSetableFrameRate, Ints{0}, 1);
    p.define(kOfxImageEffectPropSetableFielding, Ints{0}, 1);
    p.define(kOfxImageEffectInstancePropSequentialRender, Ints{0}, 1);
    p.define(kOfxImageEffectPropSupportedContexts, kHostContexts);
    p.define(kOfxImageEffectPropSupportedComponents,
             Strings{kOfxImageComponentRGBA, kOfxImageComponentRGB, kOfxImageComponentAlpha});
    p.define(kOfxImageEffectPropSupportedPixelDepths,
             Strings{kOfxBitDepthFloat, kOfxBitDepthHalf, kOfxBitDepthShort, kOfxBitDepthByte});
    p.define(kOfxParamHostPropSupportsCustomInteract, Ints{0}, 1);
    p.define(kOfxParamHostPropSupportsCustomAnimation, Ints{0}, 1);
    p.define(kOfxParamHostPropSupportsStringAnimation, Ints{0}, 1);
    p.define(kOfxParamHostPropSupportsChoiceAnimation, Ints{0}, 1);
    p.define(kOfxParamHostPropSupportsBooleanAnimation, Ints{0}, 1);
    p.define(kOfxParamHostPropSupportsParametricAnimation, Ints{0}, 1);
    p.define(kOfxParamHostPropMaxParameters, Ints{-1}, 1);
    p.define(kOfxParamHostPropMaxPages, Ints{-1}, 1);
    p.define(kOfxParamHostPropPageRowColumnCount, Ints{4, 100}, 2);
    if (!options_.atLeast15()) return;
    p.define(kOfxParamHostPropSupportsStrChoice, Ints{1}, 1);
    p.define(kOfxParamHostPropSupportsStrChoiceAnimation, Ints{0}, 1);
    p.define(kOfxImageEffectPropCudaRenderSupported, Strings{"true"}, 1);
    p.define(kOfxImageEffectPropCudaStreamSupported, Strings{"true"}, 1);
    p.define(kOfxImageEffectPropOpenCLRenderSupported, Strings{"true"}, 1);
    p.define(kOfxImageEffectPropMetalRenderSupported, Strings{"false"}, 1);
    if (options_.announceCpuRuntime) p.define(kTessalineHostPropCudaCpuRuntime, Ints{1}, 1);
}

LoadOutcome Host::load(const std::filesystem::path& bundle) {
    if (bundle_) throw HostError("a plug-in is already loaded");
    return start(std::make_unique<detail::Bundle>(bundle));
}

LoadOutcome Host::loadLinked(const std::filesystem::path& bundle, const PluginEntryPoints& entryPoints) {
    if (bundle_) throw HostError("a plug-in is already loaded");
    return start(std::make_unique<detail::Bundle>(bundle, entryPoints));
}

LoadOutcome Host::start(std::unique_ptr<detail::Bundle> opened) {
    const std::filesystem::path bundle = opened->folder();
    OfxPlugin* chosen = nullptr;
    for (int i = 0, n = opened->pluginCount(); i < n && chosen == nullptr; ++i) {
        OfxPlugin* candidate = opened->plugin(i);
        if (candidate != nullptr && candidate->pluginApi != nullptr &&
            std::strcmp(candidate->pluginApi, kOfxImageEffectPluginApi) == 0)
            chosen = candidate;
    }
    if (chosen == nullptr) throw HostError(bundle.string() + " holds no image-effect plug-in");
    if (chosen->apiVersion != kOfxImageEffectPluginApiVersion || chosen->setHost == nullptr ||
        chosen->mainEntry == nullptr)
        throw HostError(bundle.string() + ": unusable plug-in record (API version " +
                        std::to_string(chosen->apiVersion) + ")");
    record_ = {chosen->pluginApi, chosen->apiVersion,
               chosen->pluginIdentifier != nullptr ? chosen->pluginIdentifier : "", chosen->pluginVersionMajor,
               chosen->pluginVersionMinor};
    bundle_ = std::move(opened);
    plugin_ = chosen;
    try {
        plugin_->setHost(&ofxHost_);
    } catch (...) {
        recordViolation("exception escaped setHost");
    }

    const std::initializer_list<OfxStatus> describeFailures = {kOfxStatFailed, kOfxStatErrMissingHostFeature,
                                                               kOfxStatErrMemory};
    OfxStatus status = callAction(kOfxActionLoad, nullptr, nullptr, nullptr, describeFailures);
    if (!succeeded(status)) return {status, kOfxActionLoad};
    loadActionSucceeded_ = true;

    described_ = std::make_unique<EffectDescriptor>(bundle_->folder().string(), options_);
    status = callAction(kOfxActionDescribe, described_->handle(), nullptr, nullptr, describeFailures);
    if (!succeeded(status)) return {status, kOfxActionDescribe};
    status = describeContexts();
    if (!succeeded(status)) return {status, kOfxImageEffectActionDescribeInContext};
    return {};
}

OfxStatus Host::describeContexts() {
    const auto declared = described_->properties().values(kOfxImageEffectPropSupportedContexts);
    const Strings contexts = declared ? std::get<Strings>(*declared) : Strings{};
    for (const auto& context : contexts) {
        if (std::find(kHostContexts.begin(), kHostContexts.end(), context) == kHostContexts.end() ||
            std::any_of(contextDescriptors_.begin(), contextDescriptors_.end(),
                        [&](const auto& entry) { return entry.first == context; }))
            continue;
        auto descriptor = std::make_unique<EffectDescriptor>(*described_, context);
        PropertySet inArgs;
        inArgs.define(kOfxImageEffectPropContext, Strings{context}, 1);
        const OfxStatus status =
            callAction(kOfxImageEffectActionDescribeInContext, descriptor->handle(), &inArgs, nullptr,
                       {kOfxStatFailed, kOfxStatErrMissingHostFeature, kOfxStatErrMemory});
        if (!succeeded(status)) return status;
        contextDescriptors_.emplace_back(context, std::move(descriptor));
    }
    if (contextDescriptors_.empty())
        throw HostError("the plug-in declares none of the contexts this host supports (filter, general)");
    return kOfxStatOK;
}

void Host::unload() {
    while (!instances_.empty()) instances_.pop_back();
    contextDescriptors_.clear();
    described_.reset();
    if (loadActionSucceeded_) callAction(kOfxActionUnload, nullptr, nullptr, nullptr);
    loadActionSucceeded_ = false;
    plugin_ = nullptr;
    bundle_.reset();
}

bool Host::loaded() const { return bundle_ != nullptr; }

const PluginRecord& Host::plugin() const {
    if (!bundle_) throw HostError("no plug-in is loaded");
    return record_;
}

std::vector<std::string> Host::contexts() const {
    std::vector<std::string> result;
    for (const auto& entry : contextDescriptors_) result.push_back(entry.first);
    return result;
}

const EffectDescriptor& Host::contextDescriptor(std::string_view context) const {
    for (const auto& entry : contextDescriptors_)
        if (entry.first == context) return *entry.second;
    throw HostError("context " + std::string(context) + " was not described");
}

DescribeCapture Host::describeCapture(std::string_view context) const { return captureOf(contextDescriptor(context)); }

void Host::requireLoaded() const {
    if (!loadActionSucceeded_ || contextDescriptors_.empty()) throw HostError("no plug-in is loaded and described");
}

Instance& Host::createInstance(std::string_view context) {
    requireLoaded();
    auto instance = std::make_unique<Instance>(*this, contextDescriptor(context), std::string(context));
    std::lock_guard lock(instancesMutex_);
    return *instances_.emplace_back(std::move(instance));
}

void Host::destroyInstance(Instance& instance) {
    std::unique_ptr<Instance> leaving;
    {
        std::lock_guard lock(instancesMutex_);
        const auto it =
            std::find_if(instances_.begin(), instances_.end(), [&](const auto& i) { return i.get() == &instance; });
        if (it == instances_.end()) throw HostError("destroyInstance: not an instance of this host");
        leaving = std::move(*it);
        instances_.erase(it);
    }
    // The destroy-instance action runs outside the lock.
}

OfxStatus Host::setAllocatedVram(double bytes, int cudaDevice, void* metalDevice) {
    if (!options_.filmLight)
        throw HostError("set-allocated-VRAM is a FilmLight action; the host is not in FilmLight mode");
    requireLoaded();
    PropertySet inArgs;
    inArgs.define(kFilmLightPropAllocatedVRAM, std::vector<double>{bytes}, 1);
    inArgs.define(kFilmLightPropCUDADevice, Ints{cudaDevice}, 1);
    inArgs.define(kFilmLightPropMetalDevice, std::vector<void*>{metalDevice}, 1);
    return callAction(kFilmLightActionSetAllocatedVRAM, nullptr, &inArgs, nullptr);
}

OfxStatus Host::callAction(const char* action, const void* handle, PropertySet* inArgs, PropertySet* outArgs,
                           std::initializer_list<OfxStatus> alsoExpected) {
    if (plugin_ == nullptr) throw HostError(std::string("no plug-in to send ") + action + " to");
    OfxStatus status = kOfxStatFailed;
    try {
        status = plugin_->mainEntry(action, handle, inArgs != nullptr ? inArgs->handle() : nullptr,
                                    outArgs != nullptr ? outArgs->handle() : nullptr);
    } catch (const std::exception& e) {
        recordViolation(std::string("exception escaped mainEntry during ") + action + ": " + e.what());
        return kOfxStatFailed;
    } catch (...) {
        recordViolation(std::string("exception escaped mainEntry during ") + action);
        return kOfxStatFailed;
    }
    if (!succeeded(status) && std::find(alsoExpected.begin(), alsoExpected.end(), status) == alsoExpected.end())
        recordViolation(std::string(action) + " returned " + statusName(status));
    return status;
}

void Host::recordViolation(const std::string& text) {
    std::lock_guard lock(recordsMutex_);
    violations_.push_back(text);
    std::cerr << "ofx host violation: " << text << '\n';
}

void Host::recordMessage(Message message) {
    std::lock_guard lock(recordsMutex_);
    std::cerr << "plug-in message (" << message.type << "): " << message.text << '\n';
    messages_.push_back(std::move(message));
}

std::vector<std::string> Host::violations() const {
    std::lock_guard lock(recordsMutex_);
    return violations_;
}

std::vector<Message> Host::messages() const {
    std::lock_guard lock(recordsMutex_);
    return messages_;
}

const void* Host::fetchSuite(std::string_view name, int version) const {
    if (version != 1) return nullptr;
    if (name == kOfxPropertySuite) return detail::propertySuite();
    if (name == kOfxParameterSuite) return detail::parameterSuite();
    if (name == kOfxImageEffectSuite) return detail::imageEffectSuite();
    if (name == kOfxMemorySuite) return detail::memorySuite();
    if (name == kOfxMultiThreadSuite) return detail::multiThreadSuite();
    if (name == kOfxMessageSuite) return detail::messageSuite();
    if (name == kOfxFilmLightSuite && options_.filmLight) return detail::filmLightSuite();
    if (name == kTessalineHostDialogsSuite && options_.dialogs != nullptr) return detail::dialogsSuite();
    return nullptr;
}

OfxPropertySetHandle Host::acquireProcessProperties() {
    auto set = std::make_unique<PropertySet>();
    if (options_.processRole) set->define(kFilmLightThisProcessRole, Strings{*options_.processRole}, 1);
    std::lock_guard lock(recordsMutex_);
    PropertySet* raw = set.get();
    processProperties_.emplace(raw, std::move(set));
    return raw->handle();
}

OfxStatus Host::releaseProcessProperties(OfxPropertySetHandle handle) {
    std::lock_guard lock(recordsMutex_);
    return processProperties_.erase(reinterpret_cast<PropertySet*>(handle)) == 1 ? kOfxStatOK : kOfxStatErrBadHandle;
}

std::size_t Host::openProcessPropertySets() const {
    std::lock_guard lock(recordsMutex_);
    return processProperties_.size();
}

bool Host::releaseImage(PropertySet* image) {
    std::lock_guard lock(instancesMutex_);
    for (const auto& instance : instances_)
        for (const auto& clip : instance->clips())
            if (clip->returnImage(image)) return true;
    return false;
}

} // namespace ofxhost
