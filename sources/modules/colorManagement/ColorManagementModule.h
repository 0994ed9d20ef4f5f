#pragma once

#include "framework/TableModule.h"
#include "modules/colorManagement/ColorManagementSettings.h"

namespace PAVO {

const ModuleDescriptor<ColorManagementSettings>& colorManagementModule();

/// Colour management ("colorManagement"): the encoding the host's images
/// arrive in, and the optional ACES reference gamut compression on the way in.
/// It has no switch: its transforms always run.
class ColorManagementModule : public TableModule<ColorManagementSettings, &colorManagementModule> {
public:
    using TableModule::TableModule;

    /// Declares the module's group on the global page; FilmLight hosts get the
    /// group hidden.
    static void describe(const ParamToolkit& toolkit, const ModuleDescribeContext& context);
};

} // namespace PAVO
