// The plug-in library's exported entry points. Everything else is hidden.

#include "plugin/PluginFactory_Tessaline_v13.h"

#define TESSALINE_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
/// Asks the NVIDIA driver of a dual-GPU system to run the process's CUDA work
/// on the discrete GPU.
__attribute__((visibility("default"))) int NvOptimusEnablementCuda = 1;
}

TESSALINE_EXPORT int OfxGetNumberOfPlugins(void) {
    PAVO::PluginFactory_Tessaline_v13::instance();
    return 1;
}

TESSALINE_EXPORT OfxPlugin* OfxGetPlugin(int nth) {
    if (nth != 0) return nullptr;
    return PAVO::PluginFactory_Tessaline_v13::instance().pluginRecord();
}
