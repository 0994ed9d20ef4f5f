/*
 * Bridges the OFX entry points to a PluginFactory and to the ImageEffect instances it creates.
 * pluginRecord fills the OfxPlugin record the host reads. dispatchAction routes each action
 * string: load, unload, describe, describe-in-context, instance creation and the VRAM allocation
 * notice go to the factory. Load fetches the host suites before the factory's own load runs. Every
 * other action is sent to the effect stored in the handle's instance data, through instanceAction.
 * Any exception thrown while dispatching becomes a status through reportCurrentException, so none
 * crosses back into the host.
 */
#include "ofxsupport/PluginFactory.h"

#include "ofxsupport/Exceptions.h"
#include "ofxsupport/Host.h"

#include <ofx/ofxFilmLight.h>
#include <ofx/ofxImageEffect.h>

#include <cstring>
#include <memory>

namespace OFX {

namespace {
void setHostEntry(OfxHost* host) { setHost(host); }

// Compares the contents of the strings, so a host string that equals the constant matches even
// when it sits at a different address.
bool is(const char* action, const char* name) { return std::strcmp(action, name) == 0; }

OfxImageEffectHandle effectHandle(const void* handle) {
    return static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));
}

// Only the plugin-edited and time reasons are told apart; every other reason string counts as
// UserEdited.
ChangeReason readReason(const std::string& reason) {
    if (reason == kOfxChangePluginEdited) return ChangeReason::PluginEdited;
    if (reason == kOfxChangeTime) return ChangeReason::Time;
    return ChangeReason::UserEdited;
}

OfxStatus instanceAction(ImageEffect& effect, const char* action, OfxPropertySetHandle inArgs,
                         OfxPropertySetHandle outArgs) {
    // Frees the effect that createInstance handed over to the host's handle, so the effect must
    // not be touched after this action.
    if (is(action, kOfxActionDestroyInstance)) {
        delete &effect;
        return kOfxStatOK;
    }
    if (is(action, kOfxImageEffectActionRender)) {
        effect.render(RenderArguments::read(PropertySet(inArgs)));
        return kOfxStatOK;
    }
    if (is(action, kOfxImageEffectActionGetClipPreferences)) {
        ClipPreferencesSetter setter{PropertySet(outArgs)};
        effect.getClipPreferences(setter);
        return kOfxStatOK;
    }
    // Both amounts start at the same default, which the effect may change. wished is then raised
    // to at least required: required 512 with wished 256 is written as 512, 512.
    if (is(action, kFilmLightActionGetVRAMRequirements)) {
        if (!inArgs || !outArgs) return kOfxStatErrBadHandle;
        double required = 268435456.0, wished = 268435456.0;
        effect.getVRAMRequirements(VRAMRequirementArguments::read(PropertySet(inArgs)), required, wished);
        if (required > wished) wished = required;
        PropertySet(outArgs).setDoubles(kFilmLightPropVRAMRequired, {required, wished});
        return kOfxStatOK;
    }
    // Only parameter changes reach the effect, and only for names that followParamChange accepts.
    // A missing time falls back to 0 and a missing render scale to 1, 1. The reply is default even
    // after the effect has handled the change.
    if (is(action, kOfxActionInstanceChanged)) {
        PropertySet in(inArgs);
        if (in.getString(kOfxPropType) == kOfxTypeParameter) {
            InstanceChangedArgs args;
            args.reason = readReason(in.getString(kOfxPropChangeReason));
            args.time = in.getDouble(kOfxPropTime, 0, 0.0);
            args.renderScale = {in.getDouble(kOfxImageEffectPropRenderScale, 0, 1.0),
                                in.getDouble(kOfxImageEffectPropRenderScale, 1, 1.0)};
            const std::string name = in.getString(kOfxPropName);
            if (effect.followParamChange(name)) effect.changedParam(args, name);
        }
        return kOfxStatReplyDefault;
    }
    // Identity, regions, frames needed, time domain, sequence and edit brackets,
    // purge and sync: the library default.
    return kOfxStatReplyDefault;
}
} // namespace

// Fills the record on the first call only; later calls return the same address without reading the
// factory's ID or versions again.
OfxPlugin* PluginFactory::pluginRecord() {
    if (!recordBuilt_) {
        record_.pluginApi = kOfxImageEffectPluginApi;
        record_.apiVersion = kOfxImageEffectPluginApiVersion;
        record_.pluginIdentifier = getID().c_str();
        record_.pluginVersionMajor = getMajorVersion();
        record_.pluginVersionMinor = getMinorVersion();
        record_.setHost = &setHostEntry;
        record_.mainEntry = getMainEntry();
        recordBuilt_ = true;
    }
    return &record_;
}

OfxStatus dispatchAction(PluginFactory& factory, const char* action, const void* handle, OfxPropertySetHandle inArgs,
                         OfxPropertySetHandle outArgs) noexcept {
    // A null action cannot be compared, so it is rejected before any dispatch.
    if (!action) return kOfxStatErrBadHandle;
    try {
        if (is(action, kOfxActionLoad)) {
            fetchHostSuites();
            factory.load();
            return kOfxStatOK;
        }
        if (is(action, kOfxActionUnload)) {
            factory.unload();
            return kOfxStatOK;
        }
        if (is(action, kOfxActionDescribe)) {
            ImageEffectDescriptor desc(effectHandle(handle));
            factory.describe(desc);
            return kOfxStatOK;
        }
        if (is(action, kOfxImageEffectActionDescribeInContext)) {
            ImageEffectDescriptor desc(effectHandle(handle));
            factory.describeInContext(desc, PropertySet(inArgs).getString(kOfxImageEffectPropContext));
            return kOfxStatOK;
        }
        // The unique_ptr owns the new effect until its address is stored as instance data, so a
        // throwing setPointer deletes it. After release, the effect lives until the destroy action
        // deletes it.
        if (is(action, kOfxActionCreateInstance)) {
            std::unique_ptr<ImageEffect> effect(factory.createInstance(effectHandle(handle)));
            effect->props().setPointer(kOfxPropInstanceData, effect.get());
            effect.release();
            return kOfxStatOK;
        }
        if (is(action, kFilmLightActionSetAllocatedVRAM)) {
            if (!inArgs) return kOfxStatErrBadHandle;
            factory.setAllocatedVRAM(PropertySet(inArgs));
            return kOfxStatOK;
        }
        // Any other action is meant for an instance; a handle that yields no effect gets the
        // default reply.
        ImageEffect* effect = ImageEffect::fromHandle(handle);
        if (!effect) return kOfxStatReplyDefault;
        return instanceAction(*effect, action, inArgs, outArgs);
    } catch (...) {
        return reportCurrentException(action);
    }
}

} // namespace OFX
