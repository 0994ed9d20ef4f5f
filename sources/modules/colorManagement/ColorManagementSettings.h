#pragma once
// The colour management block of the render settings: plain data, copied into kernel launch arguments on both back
// ends.

#include <cstdint>

namespace PAVO {

/// The colour management block of the render settings.
struct ColorManagementSettings {
    int32_t cmsChoice; ///< encoding of the host's images, index of "colorManagement_cmsChoices"
    bool rgcEnabled;   ///< reference gamut compression
};

} // namespace PAVO
