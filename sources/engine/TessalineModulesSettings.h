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
    bool reducedRender;   ///< reduced-quality preview: module stages are skipped unless previews have textures
    bool thumbnailRender; ///< thumbnail: module stages are skipped unless previews have textures
};

/// Whether a render is a preview (reduced quality or thumbnail).
inline bool isPreview(const TessalineModulesSettings& s) { return s.reducedRender || s.thumbnailRender; }

/// Whether the texture stages skip a render: previews skip them, unless
/// "textures in previews" is on.
inline bool texturesSkipped(const TessalineModulesSettings& s) {
    return isPreview(s) && !s.globalSettings.previewTextures;
}

/// What the processor takes from the render call: the flags it copies into the
/// settings record and the render scale.
struct RenderContext {
    bool reducedRender = false;
    bool thumbnailRender = false;
    /// The render scale of the frame's height (1 at full size).
    double renderScale = 1.0;
    /// The encoding the host states the source is in (OpenFX 1.5 colour
    /// management), which the render takes whatever the parameter holds; -1: none.
    int statedEncoding = -1;
};

} // namespace PAVO
