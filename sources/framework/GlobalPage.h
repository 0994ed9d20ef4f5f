#pragma once

#include "framework/ParamToolkit.h"

#include <map>
#include <string>
#include <vector>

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

/// Ends the global page, after the modules: the "Show User Log" button in a column of its own.
void describeGlobalPageEnd(const ParamToolkit& toolkit, const GlobalPageLayout& layout);

/// The whole look's preset menu, its last-preset display and its recall
/// value, as declared and as the instance registers them.
std::vector<ParamDef> lookPresetParams();

/// Declares the hidden render-context group; hosts save its switches with
/// projects, the effect never reads them.
void describeRenderContext(const ParamToolkit& toolkit);

} // namespace PAVO
