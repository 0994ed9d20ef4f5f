#pragma once

#include "framework/IBaseFactory.h"

#include <ofxsupport/PluginFactory.h>

#include <memory>
#include <string>

namespace PAVO {

class HostDialogs;

/// The one plug-in factory of the process: identity, description, the
/// process-level actions and the objects that outlive instances.
class PluginFactory_Tessaline_v13 : public OFX::PluginFactoryHelper<PluginFactory_Tessaline_v13>, public IBaseFactory {
public:
    PluginFactory_Tessaline_v13();
    ~PluginFactory_Tessaline_v13() override;

    // OpenFX side
    void load() override;
    void unload() override;
    void describe(OFX::ImageEffectDescriptor& desc) override;
    void describeInContext(OFX::ImageEffectDescriptor& desc, const std::string& context) override;
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle) override;
    void setAllocatedVRAM(const OFX::PropertySet& inArgs) override;

    // IBaseFactory side
    std::string getProductName() const override { return "Tessaline"; }
    int getVersionMajor() const override { return 1; }
    int getVersionMinor() const override { return 3; }
    int getVersionPatch() const override { return 1; }
    int getColorEngineVersion() const override { return 0; }
    std::string getVersionMajorText() const override { return std::to_string(getVersionMajor()); }
    std::string getVersionMinorText() const override { return std::to_string(getVersionMinor()); }
    std::string getVersionPatchText() const override { return std::to_string(getVersionPatch()); }
    std::string getColorEngineVersionText() const override { return std::to_string(getColorEngineVersion()); }
    std::string getBundlePath() const override { return bundlePath_; }
    std::string getUserFolder() const override { return userFolder_; }
    std::string getHostName() const override { return hostName_; }
    std::string getPlatformName() const override { return "linux"; }
    PresetLibrary* getPresetLibrary() const override { return presetLibrary_.get(); }
    PluginLog* getLogger() const override { return logger_.get(); }
    /// The dialogs given with setDialogs, else the host's when it offers its
    /// dialogs suite, else the system's.
    IDialogs& getDialogs() const override;

    /// Replaces the dialogs that ask the user (tests answer with their own);
    /// null goes back to the host's or the system's.
    void setDialogs(IDialogs* dialogs) { dialogs_ = dialogs; }

    /// The factory of this process, created on first use.
    static PluginFactory_Tessaline_v13& instance();

private:
    void detectFilmLightHost();
    void fetchHostDialogs();
    /// Makes the user folder; without a usable one the plug-in goes on without it.
    void makeUserFolders();
    void withoutUserFolder(const std::string& why);

    std::unique_ptr<PluginLog> logger_;
    std::unique_ptr<PresetLibrary> presetLibrary_;
    IDialogs* dialogs_ = nullptr;
    std::unique_ptr<HostDialogs> hostDialogs_;
    std::string bundlePath_;
    std::string userFolder_;
    std::string hostName_;
    std::string hostLabel_;
    bool hostIsBackground_ = false;
    std::string processRole_;
    /// Whether a GPU of the machine runs this build's kernels (checked at load).
    bool gpuRuns_ = false;
};

} // namespace PAVO
