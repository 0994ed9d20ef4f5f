#pragma once
// The per-render settings: one block per module, filled by the module at the
// render time, and the two render flags. Each stage and kernel receives only
// its own block.

#include "modules/Modules.h"

namespace PAVO {

/// Everything a frame's GPU stages read, one block per module in module order
/// (each named after its module), then the two render flags.
struct TessalineModulesSettings {
#define TESSALINE_BLOCK(Module, member) Module::Settings member;
    TESSALINE_MODULES(TESSALINE_BLOCK)
#undef TESSALINE_BLOCK
    bool reducedRender;   ///< reduced-quality preview: module stages are skipped
    bool thumbnailRender; ///< thumbnail: module stages are skipped
};

/// Flags of the render call that the processor copies into the settings record.
struct RenderContext {
    bool reducedRender = false;
    bool thumbnailRender = false;
};

} // namespace PAVO
