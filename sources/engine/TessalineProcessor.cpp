#include "engine/TessalineProcessor.h"

#include "engine/CpuRenderer.h"
#include "engine/DevicePipeline.h"
#include "engine/ModuleList.h"
#include "utils/PluginLog.h"

#include <ofxsupport/Exceptions.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace PAVO {

namespace {
constexpr int kBytesPerPixel = 4 * sizeof(float);

#if defined(TESSALINE_GPU_BACKEND_CUDA)
constexpr bool kCpuRuntime = false;
#else
constexpr bool kCpuRuntime = true;
#endif

/// A host image as the stages need it: packed rows of the source's size. The
/// host's own pixels when they are laid out so, else a packed copy.
class PackedFrame {
public:
    /// `image` seen over `bounds`; `copyIn` fills the copy with the image's pixels.
    PackedFrame(const OFX::Image& image, const OfxRectI& bounds, bool copyIn) : image_(image), bounds_(bounds) {
        const int width = bounds.x2 - bounds.x1, height = bounds.y2 - bounds.y1;
        const OfxRectI& own = image.bounds();
        const bool packed = own.x1 == bounds.x1 && own.x2 == bounds.x2 && own.y1 == bounds.y1 && own.y2 == bounds.y2 &&
                            image.rowBytes() == width * kBytesPerPixel;
        if (packed) {
            pixels_ = static_cast<float4*>(image.data());
            return;
        }
        copy_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), make_float4(0.f, 0.f, 0.f, 0.f));
        pixels_ = copy_.data();
        if (copyIn)
            forEachRow(
                [](float4* packedRow, void* imageRow, size_t bytes) { std::memcpy(packedRow, imageRow, bytes); });
    }
    float4* pixels() const { return pixels_; }
    /// Writes a copy back into the image over `window`; the host's own pixels need nothing.
    void copyOut(const OfxRectI& window) {
        if (copy_.empty()) return;
        forEachRow([](float4* packedRow, void* imageRow, size_t bytes) { std::memcpy(imageRow, packedRow, bytes); },
                   window);
    }

private:
    /// body(packed row, image row, bytes) over the rows the image and `limit` share.
    template <class Body>
    void forEachRow(const Body& body, const OfxRectI& limit = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}) {
        const OfxRectI& own = image_.bounds();
        const int x1 = std::max({own.x1, bounds_.x1, limit.x1}), x2 = std::min({own.x2, bounds_.x2, limit.x2});
        const int y1 = std::max({own.y1, bounds_.y1, limit.y1}), y2 = std::min({own.y2, bounds_.y2, limit.y2});
        const size_t width = static_cast<size_t>(bounds_.x2 - bounds_.x1);
        for (int y = y1; y < y2 && x1 < x2; ++y)
            body(copy_.data() + static_cast<size_t>(y - bounds_.y1) * width + static_cast<size_t>(x1 - bounds_.x1),
                 image_.pixelAddress(x1, y), static_cast<size_t>(x2 - x1) * kBytesPerPixel);
    }

    const OFX::Image& image_;
    OfxRectI bounds_;
    std::vector<float4> copy_;
    float4* pixels_ = nullptr;
};

void writeLogLineOfLibrary(const char* message, int level, bool withTimestamp) {
    writeLogLine(message, level, withTimestamp);
}

void fanOutOnHostThreads(unsigned count, void (*work)(void*, unsigned, unsigned), void* context) {
    OFX::runOnHostThreads(count, [&](unsigned index, unsigned n) { work(context, index, n); });
}

} // namespace

void TessalineProcessor::gatherSettings(double time, double requiredVram) {
    requiredVram_ = requiredVram;
    TessalineModulesSettings settings{};
    for (const ModuleEntry& entry : moduleList()) {
        const auto found = modules_.find(entry.name);
        if (found == modules_.end()) throw std::runtime_error(std::string("the module ") + entry.name + " is missing");
        entry.gather(*found->second, settings, time);
    }
    settings.reducedRender = renderContext_.reducedRender;
    settings.thumbnailRender = renderContext_.thumbnailRender;
    settings.globalSettings.resolutionFactor = frameResolutionFactor(settings.globalSettings, frameScale(settings));
    settings_ = settings;
    // The default stream (null) is a stream too: CUDA being on is what counts.
    if (cudaEnabled_ || rendersOnCpuRuntime()) {
        const auto stream = static_cast<gpu::Stream>(cudaStream_);
        createDevicePipeline(stream);
        initializationClearance(stream, requiredVram);
    }
}

FrameScale TessalineProcessor::frameScale(const TessalineModulesSettings& settings) const {
    const double height = srcImg_ ? srcImg_->bounds().y2 - srcImg_->bounds().y1 : 0.0;
    return {height, renderContext_.renderScale, isPreview(settings) && !texturesSkipped(settings)};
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

bool TessalineProcessor::rendersOnCpuRuntime() const {
    return kCpuRuntime && !openCLEnabled_ && !cudaEnabled_ && !metalEnabled_;
}

void TessalineProcessor::processImagesCPU() {
    if (!dstImg_ || !srcImg_) return;
    const TessalineRenderCpuFrame render = cpuRenderer();
    if (!render) {
        OFX::ImageProcessor::processImagesCPU();
        return;
    }
    static std::once_flag announced;
    std::call_once(announced,
                   [] { writeLogLine("The host offers no GPU render path: rendering on the CPU.", kLogInfo, false); });
    const OfxRectI& bounds = srcImg_->bounds();
    PackedFrame source(*srcImg_, bounds, true);
    PackedFrame destination(*dstImg_, bounds, false);
    // The stages run on the host's threads, as every CPU render of the host does.
    const TessalineCpuFrame frame{&settings_,
                                  requiredVram_,
                                  bounds.x2 - bounds.x1,
                                  bounds.y2 - bounds.y1,
                                  reinterpret_cast<const float*>(source.pixels()),
                                  reinterpret_cast<float*>(destination.pixels()),
                                  OFX::hostCpuCount(),
                                  &fanOutOnHostThreads,
                                  &writeLogLineOfLibrary};
    if (render(&frame)) destination.copyOut(renderWindow_);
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
