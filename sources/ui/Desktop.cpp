/*
 * Decides whether windows can be shown by checking for a non-empty DISPLAY or WAYLAND_DISPLAY.
 */
#include "ui/Desktop.h"

#include <cstdlib>
#include <initializer_list>

namespace PAVO {

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}

} // namespace PAVO
