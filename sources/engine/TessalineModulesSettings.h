#pragma once
// The per-render settings: one block per module, filled by the module at the
// render time, and the two render flags. Each stage and kernel receives only
// its own block.

#include "modules/colorManagement/ColorManagementSettings.h"
#include "modules/diffusion/DiffusionSettings.h"
#include "modules/freqSep/FreqSepSettings.h"
#include "modules/globalSettings/GlobalSettings.h"
#include "modules/grain/GrainSettings.h"
#include "modules/halation/HalationSettings.h"

namespace PAVO {

/// Everything a frame's GPU stages read, one block per module in module order,
/// then the two render flags.
struct TessalineModulesSettings {
    ColorManagementSettings colorManagement;
    GlobalSettings globalSettings;
    freqSepModuleSettings freqSep;
    HalationSettings halation;
    DiffusionSettings diffusion;
    GrainSettings grain;
    bool reducedRender;   ///< reduced-quality preview: module stages are skipped
    bool thumbnailRender; ///< thumbnail: module stages are skipped
};

/// Flags of the render call that the processor copies into the settings record.
struct RenderContext {
    bool reducedRender = false;
    bool thumbnailRender = false;
};

} // namespace PAVO
