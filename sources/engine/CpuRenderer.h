#pragma once
// The CPU renderer: the whole frame through the same stages as on a GPU, on
// the CPU runtime, in the host's threads. A CPU build runs it in the plug-in;
// a CUDA build carries it as a library beside the plug-in binary (built from
// the same source at the same time), so that one bundle serves GPU hosts and
// hosts without CUDA. The library's entry takes plain C types only.

#include "engine/TessalineModulesSettings.h"

extern "C" {

/// Runs `work(context, index, count)` for every index below `count`, each on
/// a host thread, and returns when all are done.
using TessalineThreadFanOut = void (*)(unsigned count, void (*work)(void* context, unsigned index, unsigned count),
                                       void* context);
/// Writes one line into the plug-in's log (levels as LogLevel).
using TessalineLogLine = void (*)(const char* message, int level, bool withTimestamp);

/// One frame for the CPU renderer: packed RGBA float rows of width × height.
struct TessalineCpuFrame {
    const PAVO::TessalineModulesSettings* settings;
    double requiredVram;
    int width, height;
    const float* source;
    float* destination;
    unsigned threadCount;
    TessalineThreadFanOut fanOut;
    TessalineLogLine log;
};

/// The library's entries: render the frame (false when it failed, the reason
/// in the log); free the images it keeps between frames.
using TessalineRenderCpuFrame = bool (*)(const TessalineCpuFrame* frame);
using TessalineReleaseCpuRenderer = void (*)();
}

namespace PAVO {

/// The library's file name beside the plug-in binary, and its entries' names.
inline constexpr const char* kCpuRendererFile = "TessalineCpuRenderer.so";
inline constexpr const char* kCpuRendererEntry = "tessalineRenderCpuFrame";
inline constexpr const char* kCpuRendererReleaseEntry = "tessalineReleaseCpuRenderer";

/// This build's CPU renderer: its own stages on the CPU runtime, or the
/// library a CUDA build carries, loaded at the first call. Null when the
/// library cannot be loaded (said once in the log).
TessalineRenderCpuFrame cpuRenderer();

/// At unload: frees the images a loaded library keeps between frames. (A CPU
/// build's own are freed with the device pipelines.)
void releaseCpuRenderer();

/// Renders `frame` in this binary: a CPU-runtime build only.
bool renderCpuFrame(const TessalineCpuFrame& frame);

} // namespace PAVO
