#pragma once

#include "framework/ParamToolkit.h"

#include <map>
#include <string>

namespace PAVO {

/// The global page and the groups the module describes attach to.
struct GlobalPageLayout {
    OFX::ParamDescriptor page;
    std::string globalPresetsGroup;
    std::string childPresetsGroup;
};

/// Declares the look-preset page: the DRT target, the global preset menu with
/// its status strings, load, export and the user preset folder commands.
GlobalPageLayout describeGlobalPage(const ParamToolkit& toolkit, const std::map<std::string, std::string>& drtTargets,
                                    const std::string& defaultTarget);

/// Declares the hidden render-context group; hosts save its switches with
/// projects, the effect never reads them.
void describeRenderContext(const ParamToolkit& toolkit);

} // namespace PAVO
