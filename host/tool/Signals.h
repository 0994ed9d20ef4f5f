#pragma once

namespace render {

/// From now on SIGINT and SIGTERM end the process only after its unfinished
/// output files are removed (see abandonPendingFiles), with a line on standard
/// error and the exit status 128 + the signal's number (130, 143). Call once,
/// at program start.
void stopCleanlyOnSignals();

} // namespace render
