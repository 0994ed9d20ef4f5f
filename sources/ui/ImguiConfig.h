#pragma once
// Our configuration of Dear ImGui, named by IMGUI_USER_CONFIG wherever the
// library, or code that includes its headers, is compiled. A check that fails
// inside the library throws ImguiCheckFailure instead of aborting the host
// process; the dialog thread catches it, logs it and ends the dialog as if it
// was cancelled.

#include <stdexcept>

namespace PAVO {

/// A check of Dear ImGui that failed: the text names the check and where it is.
class ImguiCheckFailure : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// Throws ImguiCheckFailure for the check `expression` at `file`:`line`.
[[noreturn]] void failImguiCheck(const char* expression, const char* file, int line);

} // namespace PAVO

#define IM_ASSERT(_EXPR) ((_EXPR) ? (void)0 : ::PAVO::failImguiCheck(#_EXPR, __FILE__, __LINE__))
