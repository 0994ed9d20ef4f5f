#include "common/GPU/Log.h"

#include <atomic>
#include <cstdio>

namespace PAVO::gpu {

namespace {
void toStandardError(LogLevel level, const std::string& message) {
    const char* tag = level == LogLevel::Error ? "[error] " : level == LogLevel::Warning ? "[warning] " : "[info] ";
    std::fprintf(stderr, "%s%s\n", tag, message.c_str());
}

constinit std::atomic<LogSink> installedSink{&toStandardError};
} // namespace

void setLogSink(LogSink sink) { installedSink.store(sink ? sink : &toStandardError); }

void logLine(LogLevel level, const std::string& message) { installedSink.load()(level, message); }

} // namespace PAVO::gpu
