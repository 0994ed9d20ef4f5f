#pragma once

#include "ofxhost/Effect.h"
#include "ofxhost/HostError.h"
#include "ofxhost/HostOptions.h"
#include "ofxhost/Instance.h"
#include "ofxhost/Param.h"
#include "ofxhost/PropertySet.h"

#include <ofx/ofxCore.h>
#include <ofx/ofxImageEffect.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ofxhost {

namespace detail {
class Bundle;
}

/// The plug-in record as OfxGetPlugin returned it.
struct PluginRecord {
    std::string api;
    int apiVersion = 0;
    std::string identifier;
    unsigned int versionMajor = 0;
    unsigned int versionMinor = 0;
};

/// The two entry points of a plug-in binary.
struct PluginEntryPoints {
    int (*getNumberOfPlugins)() = nullptr;
    OfxPlugin* (*getPlugin)(int) = nullptr;
};

/// A message the plug-in sent through the message suite.
struct Message {
    std::string type;
    std::string id;
    std::string text;
};

/// The outcome of loading and describing a plug-in.
struct LoadOutcome {
    OfxStatus status = kOfxStatOK;
    /// The action that failed; empty on success.
    std::string failedAction;
    bool ok() const { return failedAction.empty(); }
};

/// A clip descriptor as the plug-in left it.
struct CapturedClip {
    std::string name;
    PropertyCapture properties;
};

/// A parameter, group or page descriptor as the plug-in left it.
struct CapturedParam {
    std::string name;
    ParamKind kind = ParamKind::Double;
    PropertyCapture properties;
};

/// What the plug-in described for one context: the effect descriptor's properties
/// (those set at describe and at describe-in-context), clips and parameters in definition order.
struct DescribeCapture {
    PropertyCapture effect;
    std::vector<CapturedClip> clips;
    std::vector<CapturedParam> params;

    const CapturedParam* param(std::string_view name) const;
    const CapturedClip* clip(std::string_view name) const;
};

/// Our OpenFX host. It loads one plug-in bundle (dlopen, setHost, load, describe,
/// describe-in-context for each context the plug-in declares that the host
/// supports: filter and general), creates and owns instances, answers the suites,
/// and records the plug-in's messages and every breach of the standard it sees
/// (violations, also printed to stderr). Only one Host may exist at a time,
/// since a plug-in binary keeps a single host pointer.
class Host {
public:
    explicit Host(HostOptions options = {});
    /// Destroys the instances, sends unload and closes the binary.
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const HostOptions& options() const { return options_; }
    /// The host descriptor property set handed to the plug-in.
    const PropertySet& descriptor() const { return descriptor_; }

    /// Loads the bundle folder "X.ofx.bundle" (binary Contents/Linux-x86-64/X.ofx)
    /// and runs load, describe and describe-in-context. Throws HostError when the
    /// binary cannot be used (missing, dlopen failure, no entry points, no image-effect
    /// plug-in); a failing action is reported in the outcome.
    LoadOutcome load(const std::filesystem::path& bundle);
    /// As load, for a plug-in linked into this process (tests that look inside
    /// the plug-in); `bundle` is the folder reported as the plug-in's path.
    LoadOutcome loadLinked(const std::filesystem::path& bundle, const PluginEntryPoints& entryPoints);
    /// Destroys the instances, sends unload (if load succeeded) and closes the binary.
    void unload();
    bool loaded() const;
    /// The plug-in record; HostError when nothing is loaded.
    const PluginRecord& plugin() const;
    /// The contexts described, in the order the plug-in declared them.
    std::vector<std::string> contexts() const;
    /// The describe capture of one context; HostError for a context not described.
    DescribeCapture describeCapture(std::string_view context = kOfxImageEffectContextFilter) const;

    /// Creates an instance in a described context; HostError when the plug-in refuses.
    Instance& createInstance(std::string_view context = kOfxImageEffectContextFilter);
    /// Sends destroy-instance and forgets the instance.
    void destroyInstance(Instance& instance);

    /// FilmLight mode: sends "uk.ltd.filmlight.ActionSetAllocatedVRAM".
    OfxStatus setAllocatedVram(double bytes, int cudaDevice, void* metalDevice = nullptr);

    /// Breaches of the standard seen so far, in order.
    std::vector<std::string> violations() const;
    /// The plug-in's messages so far, in order.
    std::vector<Message> messages() const;
    /// FilmLight process property sets handed out and not yet released.
    std::size_t openProcessPropertySets() const;

    // Used by instances and suite functions ---------------------------------------

    /// The living host; null when none exists.
    static Host* current();
    /// Calls the plug-in's main entry with every exception caught. Records a
    /// violation for an escaping exception (the call then yields kOfxStatFailed)
    /// and for a status other than OK, ReplyDefault and alsoExpected.
    OfxStatus callAction(const char* action, const void* handle, PropertySet* inArgs, PropertySet* outArgs,
                         std::initializer_list<OfxStatus> alsoExpected = {});
    void recordViolation(const std::string& text);
    void recordMessage(Message message);
    /// The suite table for a name and version; null when the host does not offer it.
    const void* fetchSuite(std::string_view name, int version) const;
    /// The FilmLight suite's process property set.
    OfxPropertySetHandle acquireProcessProperties();
    OfxStatus releaseProcessProperties(OfxPropertySetHandle handle);
    /// Returns a lent image property set to the clip that lent it; false when none did.
    bool releaseImage(PropertySet* image);

private:
    void defineHostDescriptor();
    OfxStatus describeContexts();
    const EffectDescriptor& contextDescriptor(std::string_view context) const;
    void requireLoaded() const;

    HostOptions options_;
    PropertySet descriptor_;
    OfxHost ofxHost_{};
    LoadOutcome start(std::unique_ptr<detail::Bundle> opened);

    std::unique_ptr<detail::Bundle> bundle_;
    OfxPlugin* plugin_ = nullptr;
    PluginRecord record_;
    bool loadActionSucceeded_ = false;
    std::unique_ptr<EffectDescriptor> described_;
    std::vector<std::pair<std::string, std::unique_ptr<EffectDescriptor>>> contextDescriptors_;
    /// Guards the list, not the instances: render threads look through it
    /// (releaseImage) while the main thread adds and removes instances.
    mutable std::mutex instancesMutex_;
    std::vector<std::unique_ptr<Instance>> instances_;

    mutable std::mutex recordsMutex_;
    std::vector<std::string> violations_;
    std::vector<Message> messages_;
    std::map<PropertySet*, std::unique_ptr<PropertySet>> processProperties_;
};

} // namespace ofxhost
