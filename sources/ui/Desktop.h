#pragma once

namespace PAVO {

/// True when the process has a display to show windows on: DISPLAY or
/// WAYLAND_DISPLAY is set and not empty. Render nodes and batch runs have none.
bool hasDisplay();

} // namespace PAVO
