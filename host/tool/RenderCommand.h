#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace render {

/// Runs tessaline-render with the arguments after the program name. JSON, the
/// parameter table and help go to `out`; progress, plug-in messages, violations
/// and errors to `err`, progress as a live line when `errIsTerminal`. Returns
/// the exit status: 0 on success, 1 when the work failed, 2 for a bad command line.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

/// Makes the C library's allocator keep freed memory for reuse, in one arena,
/// instead of returning whole-frame buffers (130 MB at UHD) to the system and
/// page-faulting fresh ones in for every frame. Call at program start, before
/// any thread starts.
void keepFrameMemory();

/// The bundle used without --bundle: ../Tessaline.ofx.bundle beside the
/// running program when it exists, else /usr/OFX/Plugins/Tessaline.ofx.bundle.
std::filesystem::path defaultBundle();

} // namespace render
