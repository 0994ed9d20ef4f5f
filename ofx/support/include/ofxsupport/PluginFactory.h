#pragma once

#include "ofxsupport/ImageEffect.h"
#include "ofxsupport/PropertySet.h"

#include <ofx/ofxCore.h>

#include <string>

namespace OFX {

/// The plug-in side of the process-level actions. One factory per plug-in.
class PluginFactory {
public:
    virtual ~PluginFactory() = default;

    virtual void load() = 0;
    virtual void unload() = 0;
    virtual void describe(ImageEffectDescriptor& desc) = 0;
    virtual void describeInContext(ImageEffectDescriptor& desc, const std::string& context) = 0;
    /// Builds the instance for an effect handle; the dispatcher owns it from then on.
    virtual ImageEffect* createInstance(OfxImageEffectHandle handle) = 0;
    virtual const std::string& getID() const = 0;
    virtual const std::string& getUID() const = 0;
    virtual unsigned int getMajorVersion() const = 0;
    virtual unsigned int getMinorVersion() const = 0;
    virtual OfxPluginEntryPoint* getMainEntry() const = 0;
    /// FilmLight's GPU memory grant for one device.
    virtual void setAllocatedVRAM(const PropertySet& inArgs) = 0;

    /// The OpenFX plug-in record of this factory, built once and kept.
    OfxPlugin* pluginRecord();

private:
    OfxPlugin record_{};
    bool recordBuilt_ = false;
};

/// Runs one action for `factory`. Every exception ends here and becomes a status;
/// nothing unwinds into the host.
OfxStatus dispatchAction(PluginFactory& factory, const char* action, const void* handle, OfxPropertySetHandle inArgs,
                         OfxPropertySetHandle outArgs) noexcept;

/// Holds the identity of a factory and binds the C main entry to the one
/// factory object of type `Factory` in the process.
template <class Factory>
class PluginFactoryHelper : public PluginFactory {
public:
    PluginFactoryHelper(std::string id, unsigned int major, unsigned int minor)
        : id_(std::move(id)), uid_(id_ + "." + std::to_string(major) + "." + std::to_string(minor)), major_(major),
          minor_(minor) {
        self() = this;
    }
    ~PluginFactoryHelper() override { self() = nullptr; }

    const std::string& getID() const override { return id_; }
    const std::string& getUID() const override { return uid_; }
    unsigned int getMajorVersion() const override { return major_; }
    unsigned int getMinorVersion() const override { return minor_; }
    OfxPluginEntryPoint* getMainEntry() const override { return &mainEntry; }

private:
    static PluginFactory*& self() {
        static PluginFactory* factory = nullptr;
        return factory;
    }
    static OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                               OfxPropertySetHandle outArgs) {
        if (!self()) return kOfxStatErrFatal;
        return dispatchAction(*self(), action, handle, inArgs, outArgs);
    }

    std::string id_, uid_;
    unsigned int major_, minor_;
};

} // namespace OFX
