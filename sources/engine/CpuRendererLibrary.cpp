// A CUDA build's CPU renderer: the library beside the plug-in binary, built
// from the same source for the CPU runtime.

#include "engine/CpuRenderer.h"
#include "utils/PluginLog.h"

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <string>

namespace PAVO {

namespace {
struct CpuRendererLibrary {
    TessalineRenderCpuFrame render = nullptr;
    TessalineReleaseCpuRenderer release = nullptr;
};

/// The folder of this binary, found through one of its own functions.
std::string ownFolder() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&ownFolder), &self) == 0 || !self.dli_fname) return {};
    const std::string binary = self.dli_fname;
    return binary.substr(0, binary.find_last_of('/') + 1);
}

CpuRendererLibrary load() {
    const std::string path = ownFolder() + kCpuRendererFile;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    CpuRendererLibrary entries;
    if (library) {
        entries.render = reinterpret_cast<TessalineRenderCpuFrame>(dlsym(library, kCpuRendererEntry));
        entries.release = reinterpret_cast<TessalineReleaseCpuRenderer>(dlsym(library, kCpuRendererReleaseEntry));
    }
    if (!entries.render || !entries.release) {
        const char* why = dlerror();
        writeLogLine("The CPU renderer " + path + " could not be loaded (" + (why ? why : "an entry is missing") +
                         "): frames on the CPU path are copied through.",
                     kLogError, false);
        return {};
    }
    return entries;
}

std::mutex libraryMutex;
std::optional<CpuRendererLibrary> loaded;
} // namespace

TessalineRenderCpuFrame cpuRenderer() {
    // Once a frame: the lock costs nothing next to the render.
    std::lock_guard lock(libraryMutex);
    if (!loaded) loaded = load();
    return loaded->render;
}

void releaseCpuRenderer() {
    std::lock_guard lock(libraryMutex);
    if (loaded && loaded->release) loaded->release();
}

} // namespace PAVO
