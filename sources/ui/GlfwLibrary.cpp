/*
 * Loads GLFW at run time and exports C functions with GLFW's own names, so code compiled against
 * glfw3.h links to these definitions rather than to the library. One X-macro lists each function's
 * result, name, parameters and arguments, and is expanded three times: into the pointer fields of
 * GlfwEntryPoints, into the dlsym lookups that fill them, and into the forwarding functions.
 * loadGlfw must succeed before any forwarder runs, since each one calls through a pointer that is
 * null until then. After a complete load the handle is kept open.
 */
#include "ui/GlfwLibrary.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <dlfcn.h>
#include <mutex>

// Each GLFW function in use: result type, name, parameter list, argument list.
#define TESSALINE_GLFW_FUNCTIONS(X)                                                                                    \
    X(int, glfwInit, (void), ())                                                                                       \
    X(void, glfwTerminate, (void), ())                                                                                 \
    X(GLFWerrorfun, glfwSetErrorCallback, (GLFWerrorfun callback), (callback))                                         \
    X(void, glfwWindowHint, (int hint, int value), (hint, value))                                                      \
    X(void, glfwWindowHintString, (int hint, const char* value), (hint, value))                                        \
    X(GLFWwindow*, glfwCreateWindow, (int w, int h, const char* title, GLFWmonitor* monitor, GLFWwindow* share),       \
      (w, h, title, monitor, share))                                                                                   \
    X(void, glfwDestroyWindow, (GLFWwindow * window), (window))                                                        \
    X(void, glfwMakeContextCurrent, (GLFWwindow * window), (window))                                                   \
    X(void, glfwSwapInterval, (int interval), (interval))                                                              \
    X(void, glfwSwapBuffers, (GLFWwindow * window), (window))                                                          \
    X(void, glfwPollEvents, (void), ())                                                                                \
    X(int, glfwWindowShouldClose, (GLFWwindow * window), (window))                                                     \
    X(void, glfwSetWindowShouldClose, (GLFWwindow * window, int value), (window, value))                               \
    X(void, glfwSetWindowSize, (GLFWwindow * window, int w, int h), (window, w, h))                                    \
    X(void, glfwSetWindowPos, (GLFWwindow * window, int x, int y), (window, x, y))                                     \
    X(void, glfwGetWindowPos, (GLFWwindow * window, int* x, int* y), (window, x, y))                                   \
    X(GLFWmonitor*, glfwGetPrimaryMonitor, (void), ())                                                                 \
    X(const GLFWvidmode*, glfwGetVideoMode, (GLFWmonitor * monitor), (monitor))                                        \
    X(void, glfwShowWindow, (GLFWwindow * window), (window))                                                           \
    X(void, glfwHideWindow, (GLFWwindow * window), (window))                                                           \
    X(void, glfwFocusWindow, (GLFWwindow * window), (window))                                                          \
    X(void, glfwSetWindowUserPointer, (GLFWwindow * window, void* pointer), (window, pointer))                         \
    X(void*, glfwGetWindowUserPointer, (GLFWwindow * window), (window))                                                \
    X(GLFWcursor*, glfwCreateStandardCursor, (int shape), (shape))                                                     \
    X(void, glfwDestroyCursor, (GLFWcursor * cursor), (cursor))                                                        \
    X(const char*, glfwGetClipboardString, (GLFWwindow * window), (window))                                            \
    X(void, glfwSetClipboardString, (GLFWwindow * window, const char* text), (window, text))                           \
    X(void, glfwGetCursorPos, (GLFWwindow * window, double* x, double* y), (window, x, y))                             \
    X(void, glfwSetCursorPos, (GLFWwindow * window, double x, double y), (window, x, y))                               \
    X(void, glfwGetFramebufferSize, (GLFWwindow * window, int* w, int* h), (window, w, h))                             \
    X(void, glfwGetWindowSize, (GLFWwindow * window, int* w, int* h), (window, w, h))                                  \
    X(int, glfwGetInputMode, (GLFWwindow * window, int mode), (window, mode))                                          \
    X(void, glfwSetInputMode, (GLFWwindow * window, int mode, int value), (window, mode, value))                       \
    X(const float*, glfwGetJoystickAxes, (int jid, int* count), (jid, count))                                          \
    X(const unsigned char*, glfwGetJoystickButtons, (int jid, int* count), (jid, count))                               \
    X(int, glfwGetMouseButton, (GLFWwindow * window, int button), (window, button))                                    \
    X(double, glfwGetTime, (void), ())                                                                                 \
    X(int, glfwGetWindowAttrib, (GLFWwindow * window, int attrib), (window, attrib))                                   \
    X(void, glfwSetCursor, (GLFWwindow * window, GLFWcursor * cursor), (window, cursor))                               \
    X(GLFWcharfun, glfwSetCharCallback, (GLFWwindow * window, GLFWcharfun callback), (window, callback))               \
    X(GLFWcursorenterfun, glfwSetCursorEnterCallback, (GLFWwindow * window, GLFWcursorenterfun callback),              \
      (window, callback))                                                                                              \
    X(GLFWkeyfun, glfwSetKeyCallback, (GLFWwindow * window, GLFWkeyfun callback), (window, callback))                  \
    X(GLFWmonitorfun, glfwSetMonitorCallback, (GLFWmonitorfun callback), (callback))                                   \
    X(GLFWmousebuttonfun, glfwSetMouseButtonCallback, (GLFWwindow * window, GLFWmousebuttonfun callback),              \
      (window, callback))                                                                                              \
    X(GLFWscrollfun, glfwSetScrollCallback, (GLFWwindow * window, GLFWscrollfun callback), (window, callback))         \
    X(GLFWwindowfocusfun, glfwSetWindowFocusCallback, (GLFWwindow * window, GLFWwindowfocusfun callback),              \
      (window, callback))

namespace {

// One function pointer per listed GLFW function, each typed to match the real signature and null
// until resolved.
struct GlfwEntryPoints {
// For example X(void, glfwPollEvents, (void), ()) expands to void(*glfwPollEvents)(void) =
// nullptr;.
#define TESSALINE_GLFW_POINTER(result, name, params, args) result(*name) params = nullptr;
    TESSALINE_GLFW_FUNCTIONS(TESSALINE_GLFW_POINTER)
#undef TESSALINE_GLFW_POINTER
};

// Written only by resolveEntryPoints while loadGlfw holds its mutex; a failed load leaves loaded
// false, so a later call resolves again and overwrites these fields.
GlfwEntryPoints entryPoints;

// Fills every entry point from `library`; returns the first missing name, or nullptr.
const char* resolveEntryPoints(void* library) {
// One lookup and early return per function, in list order, so the name returned is the first
// missing one in that order; dlsym on the library handle searches that library and its
// dependencies, not this module, so it cannot find the forwarders defined below.
#define TESSALINE_GLFW_RESOLVE(result, name, params, args)                                                             \
    entryPoints.name = reinterpret_cast<result(*) params>(dlsym(library, #name));                                      \
    if (entryPoints.name == nullptr) return #name;
    TESSALINE_GLFW_FUNCTIONS(TESSALINE_GLFW_RESOLVE)
#undef TESSALINE_GLFW_RESOLVE
    return nullptr;
}

} // namespace

// Only the dialog window calls these, and only after loadGlfw() succeeded.
extern "C" {
// Each forwarder has C linkage and GLFW's exact name and signature, so the interface library's
// GLFW back end binds to it; the call passes the macro's argument list through the pointer, e.g.
// glfwSetWindowPos(window, x, y) calls entryPoints.glfwSetWindowPos(window, x, y).
#define TESSALINE_GLFW_FORWARD(result, name, params, args)                                                             \
    result name params { return entryPoints.name args; }
TESSALINE_GLFW_FUNCTIONS(TESSALINE_GLFW_FORWARD)
#undef TESSALINE_GLFW_FORWARD
}

namespace PAVO {

std::string loadGlfw() {
    // Function-local statics exist from the first call whatever the static initialisation order;
    // the lock serialises concurrent first calls so only one thread opens and resolves the
    // library.
    static std::mutex mutex;
    static bool loaded = false;
    std::lock_guard lock(mutex);
    // After one success every later call returns "" at once without touching the library.
    if (loaded) return {};
    // The library stays loaded for the life of the process: unloading the X
    // client libraries under a host that may share them is not safe.
    void* library = dlopen("libglfw.so.3", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        // dlerror can return null, hence the fixed text.
        return reason != nullptr ? reason : "libglfw.so.3 cannot be loaded";
    }
    if (const char* missing = resolveEntryPoints(library)) {
        // A library lacking a listed function is closed and reported by the first missing name,
        // e.g. "libglfw.so.3 lacks glfwWindowHintString"; loaded stays false, so the next call
        // tries again.
        dlclose(library);
        return std::string("libglfw.so.3 lacks ") + missing;
    }
    loaded = true;
    return {};
}

} // namespace PAVO
