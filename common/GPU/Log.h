#pragma once
// How the GPU layer reports failures: through a sink its user installs (the
// plug-in routes the lines to its log). Without a sink, lines go to standard
// error, so that nothing is lost.

#include <string>

namespace PAVO::gpu {

enum class LogLevel { Info, Warning, Error };

/// Receives one message; may be called from any thread.
using LogSink = void (*)(LogLevel level, const std::string& message);

/// Installs the sink; null restores standard error.
void setLogSink(LogSink sink);

/// Hands a message to the installed sink.
void logLine(LogLevel level, const std::string& message);

} // namespace PAVO::gpu
