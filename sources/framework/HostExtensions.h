#pragma once

#include <cstdint>

namespace PAVO {

/// True once a host offering the FilmLight suite has loaded the plug-in.
bool isFilmLightHost();
void setFilmLightHost(bool on);

/// The GPU memory a FilmLight host grants per CUDA device, in bytes. Read by
/// the render path while a host thread may be writing a new grant, so every
/// access is serialised.
class VramAllowanceTable {
public:
    /// The grant of `device`; 0 for a device never granted anything.
    double allowance(int32_t device) const;
    /// Stores the grant of `device`, replacing any earlier one.
    void setAllowance(int32_t device, double bytes);
};

/// The process's grant table.
VramAllowanceTable& vramAllowance();

} // namespace PAVO
