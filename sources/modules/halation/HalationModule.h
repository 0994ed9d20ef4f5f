#pragma once

#include "framework/BaseModule.h"
#include "framework/ModuleDescribeContext.h"
#include "modules/halation/HalationSettings.h"

namespace PAVO {

/// Halation: the tinted glow that highlights spread into their surroundings.
class HalationModule : public BaseModule {
public:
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
