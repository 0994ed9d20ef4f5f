#pragma once

#include "framework/IBaseFactory.h"
#include "framework/ParamStore.h"

#include <ofxsupport/ImageEffect.h>

#include <memory>
#include <string>
#include <vector>

namespace PAVO {

class ModulePreset;
class ModulePresets;

/// What preset loads, exports and the global page's preset commands need of
/// an effect instance.
class IPresetInstance {
public:
    virtual ~IPresetInstance() = default;

    virtual IBaseFactory& presetFactory() const = 0;
    /// The instance's own registered parameters.
    virtual const ParamMap& instanceParams() const = 0;
    /// The presets of every module that has them, in module order.
    virtual std::vector<ModulePresets*> modulePresets() const = 0;
    virtual bool applyingPreset() const = 0;
    virtual void setApplyingPreset(bool on) = 0;
    virtual OFX::StrChoiceParam& presetGlobalParam() const = 0;
    virtual OFX::StrChoiceParam& presetDrtTargetParam() const = 0;
    virtual OFX::StringParam& lastPresetGlobalParam() const = 0;
    virtual OFX::StringParam& recallPresetGlobalParam() const = 0;
    /// The record named "global" that the instance keeps between builds.
    virtual std::unique_ptr<ModulePreset>& globalPresetRecord() = 0;
    /// Called at the end of every successful load.
    virtual void afterPresetLoad(OFX::ChangeReason reason) = 0;
};

/// Raises the instance's applying-preset flag for its life, and puts the
/// previous state back on every way out.
class ApplyingPresetScope {
public:
    explicit ApplyingPresetScope(IPresetInstance& instance)
        : instance_(instance), previous_(instance.applyingPreset()) {
        instance_.setApplyingPreset(true);
    }
    ~ApplyingPresetScope() { instance_.setApplyingPreset(previous_); }
    ApplyingPresetScope(const ApplyingPresetScope&) = delete;
    ApplyingPresetScope& operator=(const ApplyingPresetScope&) = delete;

private:
    IPresetInstance& instance_;
    bool previous_;
};

} // namespace PAVO
