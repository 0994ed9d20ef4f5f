#pragma once

#include <ofxsupport/Params.h>

#include <string>

namespace PAVO {

/// What the global page hands the module describes.
struct ModuleDescribeContext {
    /// The global page, where the conform settings and the preset status go.
    const OFX::ParamDescriptor* globalPage = nullptr;
    /// The global page's group for the modules' "last_" and "recall_" preset parameters.
    std::string childPresetsGroup;
};

} // namespace PAVO
