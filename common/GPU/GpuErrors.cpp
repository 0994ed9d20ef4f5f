#include "common/GPU/GpuErrors.h"

#include "common/GPU/Log.h"
#include "common/GPU/Runtime.h"

#include <ctime>

namespace PAVO {

const char* fileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

std::string CudaMemoryException::messageFor(int code) {
    switch (code) {
    case gpu::kErrorMemoryAllocation:
        return "Not enough GPU memory to process this image.";
    case gpu::kErrorInvalidDevice:
        return "Invalid GPU device.";
    case gpu::kErrorLaunchOutOfResources:
        return "GPU kernel resources exhausted.";
    default:
        return "An unexpected GPU error occurred.";
    }
}

CudaMemoryException::CudaMemoryException(int code, const std::string& context, const char* file, int line,
                                         const std::string& userMessage)
    : code_(code), userMessage_(userMessage.empty() ? messageFor(code) : userMessage) {
    technical_ = std::string("CUDA Error: ") + gpu::errorString(code);
    if (!context.empty()) technical_ += " in " + context;
    technical_ += std::string(" (") + file + ":" + std::to_string(line) + ")";
}

void checkCudaError(int code, const char* file, int line) {
    if (code == gpu::kSuccess) return;
    gpu::lastError(); // consumed here
    char when[64] = "";
    const std::time_t now = std::time(nullptr);
    ctime_r(&now, when);
    std::string stamp(when);
    if (!stamp.empty() && stamp.back() == '\n') stamp.pop_back();
    gpu::logLine(gpu::LogLevel::Error, "CUDA [" + stamp + "]: " + std::to_string(code) + " " + gpu::errorName(code) +
                                           " > " + gpu::errorString(code) + "\nIn file " + fileNameOf(file) +
                                           " on line " + std::to_string(line) + ".\n");
}

bool isStickyGpuError(int code) {
    return code == gpu::kErrorIllegalAddress || code == gpu::kErrorMisalignedAddress ||
           code == gpu::kErrorLaunchFailure;
}

void requireGpuSuccess(int code, const std::string& context, const char* file, int line) {
    if (code == gpu::kSuccess) return;
    checkCudaError(code, file, line);
    throw CudaMemoryException(code, context, fileNameOf(file), line);
}

} // namespace PAVO
