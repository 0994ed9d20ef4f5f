#include "engine/TessalineProcessor.h"

#include "engine/Dispatcher.h"
#include "engine/ModuleList.h"
#include "utils/PluginLog.h"

#include <ofxsupport/Exceptions.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace PAVO {

namespace {
constexpr int kBytesPerPixel = 4 * sizeof(float);
} // namespace

void TessalineProcessor::gatherSettings(double time, double requiredVram) {
    TessalineModulesSettings settings{};
    for (const ModuleEntry& entry : moduleList()) {
        const auto found = modules_.find(entry.name);
        if (found == modules_.end()) throw std::runtime_error(std::string("the module ") + entry.name + " is missing");
        entry.gather(*found->second, settings, time);
    }
    settings.reducedRender = renderContext_.reducedRender;
    settings.thumbnailRender = renderContext_.thumbnailRender;
    settings_ = settings;
    // The default stream (null) is a stream too: CUDA being on is what counts.
    if (cudaEnabled_) {
        const auto stream = static_cast<gpu::Stream>(cudaStream_);
        createDevicePipeline(stream);
        initializationClearance(stream, requiredVram);
    }
}

void TessalineProcessor::processImagesOpenCL() {
    throw OFX::Exception::Suite(kOfxStatErrUnsupported, "processImagesOpenCL not implemented");
}

void TessalineProcessor::processImagesCUDA() {
    if (!dstImg_ || !srcImg_) return;
    const OfxRectI& b = srcImg_->bounds();
    const int width = b.x2 - b.x1, height = b.y2 - b.y1;
    const auto stream = static_cast<gpu::Stream>(cudaStream_);
    buffersInitialization(stream, width, height, settings_);
    runFrame(stream, width, height, settings_, static_cast<const float4*>(srcImg_->data()),
             static_cast<float4*>(dstImg_->data()));
}

void TessalineProcessor::multiThreadProcessImages(const OfxRectI& window) {
    writeLogLine("Rendering on CPU or OpenCL is not supported. Only GPU is supported (Metal or CUDA only).", kLogError,
                 false);
    copySource(window);
}

void TessalineProcessor::copySource(const OfxRectI& window) const {
    if (!dstImg_) return;
    for (int y = window.y1; y < window.y2; ++y) {
        auto* dstRow = static_cast<char*>(dstImg_->pixelAddress(window.x1, y));
        if (!dstRow) continue;
        const size_t rowBytes = static_cast<size_t>(window.x2 - window.x1) * kBytesPerPixel;
        std::memset(dstRow, 0, rowBytes);
        if (!srcImg_) continue;
        const OfxRectI& sb = srcImg_->bounds();
        const int x1 = std::max(window.x1, sb.x1), x2 = std::min(window.x2, sb.x2);
        const void* srcPixel = srcImg_->pixelAddress(x1, y);
        if (x1 < x2 && srcPixel)
            std::memcpy(dstRow + static_cast<size_t>(x1 - window.x1) * kBytesPerPixel, srcPixel,
                        static_cast<size_t>(x2 - x1) * kBytesPerPixel);
    }
}

} // namespace PAVO
