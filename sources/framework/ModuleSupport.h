#pragma once
// What the texture modules share at describe time.

#include "framework/BaseModule.h"
#include "framework/ModuleDescribeContext.h"
#include "framework/ParamToolkit.h"

#include <string>

namespace PAVO {

/// Declares a texture module's group on its own page with the common
/// parameters (switch off by default, reset, presets whose status strings go to
/// the global page), and gives the group `groupHint`. Returns the group and page
/// for the module's own parameters.
ModuleGroup describeTextureModule(const ParamToolkit& toolkit, const ModuleDescribeContext& context,
                                  const CommonParamsSpec& spec, const std::string& groupHint);

} // namespace PAVO
