#pragma once

#include "framework/BaseModule.h"
#include "framework/ModuleDescribeContext.h"
#include "framework/ParamToolkit.h"
#include "modules/colorManagement/ColorManagementSettings.h"

namespace PAVO {

/// The camera encoding the host's images arrive in, and the optional ACES
/// reference gamut compression on the way in. It has no switch: its transforms
/// always run.
class ColorManagementModule : public BaseModule {
public:
    /// The module's block of the render settings.
    using Settings = ColorManagementSettings;
    /// Logged when the module cannot be created.
    static constexpr const char* kCreationFailure = "Could not create COLOR MANAGEMENT module";

    /// Declares the module's group on the global page; FilmLight hosts get the
    /// group hidden.
    static void describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context);

    explicit ColorManagementModule(OFX::ImageEffect* owner);

    /// Never: the module has no switch.
    bool isPassThrough() const override;

    /// The colour management block at a render time.
    ColorManagementSettings gather(double time) const;
};

} // namespace PAVO
