#pragma once

#include <cstdint>
#include <string>

namespace PAVO {

/// Reports memory pressure of a device once per new high above 85 % of its
/// memory, and once when use falls back below; `footprintMB` is the mark kept
/// between frames. Never refuses a frame or frees anything.
void checkMemoryPressure(uint64_t& footprintMB, const std::string& deviceName, int device);

/// Writes the description of every device to the log.
void logDeviceReport();

} // namespace PAVO
