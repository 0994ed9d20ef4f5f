#pragma once

#include <string>

namespace PAVO {

/// Loads the desktop's GLFW library (libglfw.so.3) the first time a dialog
/// needs it. The plug-in has no link-time dependency on GLFW, OpenGL or X11:
/// it must load on render nodes that have no display stack. Every GLFW
/// function the dialogs and the interface library's GLFW back end call is
/// defined in this library and forwards to the loaded one. Returns "" when
/// GLFW is available, else why it is not. Safe to call from any thread.
std::string loadGlfw();

} // namespace PAVO
