#pragma once

#include "framework/BaseModule.h"
#include "framework/ModuleDescribeContext.h"
#include "modules/halation/HalationSettings.h"

namespace PAVO {

/// Halation: the tinted glow that highlights spread into their surroundings.
class HalationModule : public BaseModule {
public:
    /// The module's block of the render settings.
    using Settings = HalationSettings;
    /// Logged when the module cannot be created.
    static constexpr const char* kCreationFailure = "Could not create HALATION module";

    /// Registers the module's parameters and the framework's switch, reset and presets.
    explicit HalationModule(OFX::ImageEffect* owner);

    /// Declares the module's page, group, common parameters and its own
    /// parameters, the same on every host.
    static void describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context);

    bool isPassThrough() const override { return false; }

    /// The halation block of the settings record at `time`.
    HalationSettings gather(double time) const;
};

} // namespace PAVO
