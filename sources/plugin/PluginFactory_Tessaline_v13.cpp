#include "plugin/PluginFactory_Tessaline_v13.h"

#include "common/GPU/Runtime.h"
#include "engine/CpuRenderer.h"
#include "engine/DevicePipeline.h"
#include "engine/ErrorBox.h"
#include "engine/ModuleList.h"
#include "framework/GlobalPage.h"
#include "framework/HostExtensions.h"
#include "framework/ModuleDescribeContext.h"
#include "plugin/HostDialogs.h"
#include "plugin/TessalinePlugin.h"
#include "presets/DrtTargets.h"
#include "presets/PresetLibrary.h"
#include "ui/IDialogs.h"
#include "ui/ImguiUI.h"
#include "utils/PluginLog.h"
#include "utils/UserFolders.h"

#include <ofx/ofxColour.h>
#include <ofx/ofxFilmLight.h>
#include <ofx/ofxGPURender.h>
#include <ofx/ofxStatusName.h>
#include <ofxsupport/Exceptions.h>
#include <ofxsupport/Host.h>

#include <cstdio>

namespace PAVO {

namespace {
constexpr const char* kProductLabel = "Tessaline 1.3.1";

/// Gives the FilmLight process property set back to the host on every path.
class ProcessPropertiesLease {
public:
    explicit ProcessPropertiesLease(const OfxFilmLightSuiteV1& suite) : suite_(suite) {}
    ~ProcessPropertiesLease() {
        if (acquired_) suite_.releaseProcessProperties(&handle_);
    }
    bool acquire() {
        acquired_ = suite_.getProcessProperties(&handle_) == kOfxStatOK;
        return acquired_;
    }
    OfxPropertySetHandle handle() const { return handle_; }

private:
    const OfxFilmLightSuiteV1& suite_;
    OfxPropertySetHandle handle_ = nullptr;
    bool acquired_ = false;
};

/// Every action that fails goes to the log with what failed and its status;
/// renders log their own "Render exception" line.
void logFailedAction(const char* action, const std::string& what, OfxStatus status) {
    if (std::string(action) == kOfxImageEffectActionRender) return;
    const char* name = ofxStatusName(status);
    writeLogLine(std::string(action) + " failed: " + what + " (" + (name ? name : std::to_string(status)) + ")",
                 kLogError, false);
}

/// The GPU path's error messages, for a host that answers the dialogs itself.
void showErrorToHost(const std::string& title, const std::string& text) {
    PluginFactory_Tessaline_v13::instance().getDialogs().showInfoMessage(title, text, kDialogIconError, "OK");
}
} // namespace

PluginFactory_Tessaline_v13::PluginFactory_Tessaline_v13()
    : OFX::PluginFactoryHelper<PluginFactory_Tessaline_v13>("pavo.tessaline.1.3", 1, 3) {}

PluginFactory_Tessaline_v13::~PluginFactory_Tessaline_v13() = default;

IDialogs& PluginFactory_Tessaline_v13::getDialogs() const {
    if (dialogs_) return *dialogs_;
    if (hostDialogs_) return *hostDialogs_;
    return systemDialogs();
}

PluginFactory_Tessaline_v13& PluginFactory_Tessaline_v13::instance() {
    static PluginFactory_Tessaline_v13 factory;
    return factory;
}

void PluginFactory_Tessaline_v13::load() {
    OFX::setFailureReporter(&logFailedAction);
    userFolder_ = productUserFolder(getProductName(), getVersionMajor(), getVersionMinor());
    const OFX::HostDescription& host = OFX::hostSuites().description;
    hostName_ = host.hostName;
    hostLabel_ = host.hostLabel;
    hostIsBackground_ = host.hostIsBackground;
    detectFilmLightHost();
    fetchHostDialogs();
    makeUserFolders();
    if (!logger_ && !userFolder_.empty()) {
        try {
            logger_ =
                std::make_unique<PluginLog>(getProductName(), getVersionMajor(), getVersionMinor(), getVersionPatch(),
                                            hostName_, hostLabel_, processRole_, hostIsBackground_);
        } catch (const std::exception& e) {
            withoutUserFolder(e.what());
        }
    }
    gpuRuns_ = checkGpuSupport();
}

void PluginFactory_Tessaline_v13::detectFilmLightHost() {
    // The suite is looked at once per process; a failed look (a FilmLight host
    // without a process role) is repeated at the next load.
    static bool detected = false;
    if (detected) return;
    auto* suite = static_cast<const OfxFilmLightSuiteV1*>(OFX::fetchOptionalSuite(kOfxFilmLightSuite, 1));
    if (suite) {
        setFilmLightHost(true);
        ProcessPropertiesLease process(*suite);
        if (process.acquire()) processRole_ = OFX::PropertySet(process.handle()).getString(kFilmLightThisProcessRole);
    }
    detected = true;
}

void PluginFactory_Tessaline_v13::fetchHostDialogs() {
    // Asked at every load: the suite belongs to the host that loads us.
    auto* suite =
        static_cast<const TessalineHostDialogsSuiteV1*>(OFX::fetchOptionalSuite(kTessalineHostDialogsSuite, 1));
    hostDialogs_ = suite && suite->chooseFile && suite->showMessage ? std::make_unique<HostDialogs>(*suite) : nullptr;
}

void PluginFactory_Tessaline_v13::makeUserFolders() {
    if (const std::string problem = prepareUserFolder(userFolder_); !problem.empty()) withoutUserFolder(problem);
}

void PluginFactory_Tessaline_v13::withoutUserFolder(const std::string& why) {
    // The effect must not disappear from the host for want of a folder (a
    // render node's account without a writable home): it renders on, and the
    // user hears once why there is no log.
    std::fprintf(stderr, "%s: no user folder (%s); running without log file and user presets.\n",
                 getProductName().c_str(), why.c_str());
    userFolder_.clear();
}

void PluginFactory_Tessaline_v13::unload() {
    presetLibrary_.reset();
    destroyDevicePipelines();
    releaseCpuRenderer();
    setErrorBoxPresenter(nullptr);
    imguiUI::shutdown();
    hostDialogs_.reset();
    if (logger_) {
        writeLogLine("Turning off the lights.", kLogInfo, false);
        logger_.reset();
    }
}

void PluginFactory_Tessaline_v13::describe(OFX::ImageEffectDescriptor& desc) {
    const OFX::PropertySet& p = desc.props();
    p.setString(kOfxPropLabel, kProductLabel);
    p.setString(kOfxPropShortLabel, kProductLabel);
    p.setString(kOfxPropLongLabel, kProductLabel);
    p.setString(kOfxImageEffectPluginPropGrouping, "PAVO");
    p.setString(kOfxPropPluginDescription, "Tessaline, an OpenFX look authoring plugin");
    p.setStrings(kOfxImageEffectPropSupportedContexts, {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral});
    p.setStrings(kOfxImageEffectPropSupportedPixelDepths, {kOfxBitDepthFloat});
    p.setInt(kOfxImageEffectPluginPropSingleInstance, 0);
    p.setInt(kOfxImageEffectPluginPropHostFrameThreading, 0);
    p.setInt(kOfxImageEffectPropSupportsMultiResolution, 0);
    p.setInt(kOfxImageEffectPropSupportsTiles, 0);
    p.setInt(kOfxImageEffectPropTemporalClipAccess, 0);
    p.setInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, 0);
    p.setInt(kOfxImageEffectPropSupportsMultipleClipPARs, 0);
    // A build whose device works in host memory (the CPU runtime, the emulated
    // CUDA device) offers the CUDA path only to a host that hands it host
    // memory (one that runs our CPU runtime).
    // Without a GPU that runs the kernels, hosts render on the CPU path, where
    // the CPU renderer draws the frames.
    if ((!gpu::kDeviceInHostMemory || OFX::hostSuites().description.cudaOnCpuRuntime) && gpuRuns_) {
        p.setStringIfKnown(kOfxImageEffectPropCudaRenderSupported, "true");
        p.setStringIfKnown(kOfxImageEffectPropCudaStreamSupported, "true");
    }
    // The standard's default, new in OpenFX 1.5: a host that does not know it
    // loses nothing when it is left out.
    p.setStringIfKnown(kOfxImageEffectPropNoSpatialAwareness, "false");
    p.setStringIfKnown(kOfxImageEffectPropColourManagementStyle, kOfxImageEffectColourManagementCore);
    p.setIntIfKnown(kFilmLightPropGetVRAMRequirementsSupported, 1);
}

void PluginFactory_Tessaline_v13::describeInContext(OFX::ImageEffectDescriptor& desc, const std::string&) {
    bundlePath_ = desc.props().getString(kOfxPluginPropFilePath) + kPathSeparator;
    writeLogLine("Bundle path: " + bundlePath_, kLogInfo, false);
    imguiUI::start("pavo.tessaline.", bundlePath_, getProductName(), userFolder_);
    setErrorBoxPresenter(hostDialogs_ ? &showErrorToHost : &showErrorDialog);
    if (!presetLibrary_) presetLibrary_ = std::make_unique<PresetLibrary>(*this);

    const OFX::ClipDescriptor source = desc.defineClip(kOfxImageEffectSimpleSourceClipName);
    source.addSupportedComponent(kOfxImageComponentRGBA);
    source.setTemporalClipAccess(false);
    source.setSupportsTiles(false);
    source.setIsMask(false);

    const OFX::ClipDescriptor output = desc.defineClip(kOfxImageEffectOutputClipName);
    output.addSupportedComponent(kOfxImageComponentRGBA);
    output.addSupportedComponent(kOfxImageComponentAlpha);
    output.setSupportsTiles(false);

    // The host receives the parameters in this order; hosts that ignore pages
    // show them so.
    const ParamToolkit toolkit(desc.params());
    const GlobalPageLayout global = describeGlobalPage(toolkit, presetLibrary_->drtTargets(), kDefaultDrtTarget);
    const ModuleDescribeContext modules{&global.page, global.childPresetsGroup};
    describeModules(toolkit, modules);
    describeGlobalPageEnd(toolkit, global);
    describeRenderContext(toolkit);
}

OFX::ImageEffect* PluginFactory_Tessaline_v13::createInstance(OfxImageEffectHandle handle) {
    return new TessalinePlugin(handle, this);
}

void PluginFactory_Tessaline_v13::setAllocatedVRAM(const OFX::PropertySet& inArgs) {
    const double bytes = inArgs.getDouble(kFilmLightPropAllocatedVRAM, 0, 0.0);
    const int32_t device = inArgs.getInt(kFilmLightPropCUDADevice, 0, 0);
    // The Metal device is the host's business; it is not used here.
    if (bytes < vramAllowance().allowance(device)) releaseDevicePipeline(device);
    vramAllowance().setAllowance(device, bytes);
}

} // namespace PAVO
