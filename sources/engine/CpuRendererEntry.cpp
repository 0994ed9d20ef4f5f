// The entry of the CPU renderer library a CUDA bundle carries: this binary's
// log lines go to the plug-in's log, and no exception leaves it.

#include "engine/CpuRenderer.h"
#include "engine/DevicePipeline.h"
#include "utils/PluginLog.h"

#include <exception>
#include <string>

extern "C" __attribute__((visibility("default"))) bool tessalineRenderCpuFrame(const TessalineCpuFrame* frame) {
    using namespace PAVO;
    if (frame == nullptr || frame->settings == nullptr) return false;
    forwardLogLines(frame->log);
    try {
        createDevicePipeline(nullptr);
        initializationClearance(nullptr, frame->requiredVram);
        return renderCpuFrame(*frame);
    } catch (const std::exception& e) {
        writeLogLine(std::string("CPU renderer: ") + e.what(), kLogError, false);
    } catch (...) {
        writeLogLine("CPU renderer: unknown exception", kLogError, false);
    }
    return false;
}

extern "C" __attribute__((visibility("default"))) void tessalineReleaseCpuRenderer() { PAVO::destroyDevicePipelines(); }
