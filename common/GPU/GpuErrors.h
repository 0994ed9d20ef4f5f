#pragma once

#include <exception>
#include <string>

namespace PAVO {

/// GPU memory ran out (or another GPU error stopped an allocation). Carries the
/// CUDA error code, a technical text (also the exception's text) and a message
/// for the user.
class CudaMemoryException : public std::exception {
public:
    /// `userMessage` empty: the message that goes with the code.
    CudaMemoryException(int code, const std::string& context, const char* file, int line,
                        const std::string& userMessage = "");

    const char* what() const noexcept override { return technical_.c_str(); }
    int code() const { return code_; }
    const std::string& userMessage() const { return userMessage_; }

    /// The user message for a CUDA error code.
    static std::string messageFor(int code);

private:
    int code_;
    std::string technical_;
    std::string userMessage_;
};

/// Logs a failed GPU call (any code but 0) and returns. The failure is
/// consumed: the calling thread's last error is cleared, so that the next
/// launch does not report it as its own.
void checkCudaError(int code, const char* file, int line);

/// As checkCudaError, then throws CudaMemoryException(code, context, file,
/// line) for a failure: a failed launch or runtime call ends the frame.
void requireGpuSuccess(int code, const std::string& context, const char* file, int line);

/// Whether `code` is an error a GPU keeps for good once a kernel met it (an
/// illegal or misaligned address, a launch failure): every later call fails
/// with it until the process ends.
bool isStickyGpuError(int code);

/// The file name after the last slash or backslash.
const char* fileNameOf(const char* path);

} // namespace PAVO

#define TESSALINE_CHECK_GPU(code) ::PAVO::checkCudaError(static_cast<int>(code), __FILE__, __LINE__)
#define TESSALINE_REQUIRE_GPU(code, context)                                                                           \
    ::PAVO::requireGpuSuccess(static_cast<int>(code), context, __FILE__, __LINE__)
