#include "engine/TessalineProcessor.h"

#include "common/GPU/GpuErrors.h"
#include "common/GPU/Runtime.h"
#include "engine/CpuRenderer.h"
#include "engine/DevicePipeline.h"
#include "engine/GpuLoss.h"
#include "engine/ModuleList.h"
#include "utils/PluginLog.h"

#include <ofxsupport/Exceptions.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace PAVO {

namespace {
constexpr int kBytesPerPixel = 4 * sizeof(float);

#if defined(TESSALINE_GPU_BACKEND_CUDA)
constexpr bool kCpuRuntime = false;
#else
constexpr bool kCpuRuntime = true;
#endif

/// A packed copy of a host image in host memory (the CPU path).
class HostRows {
public:
    float4* allocate(size_t pixels) {
        copy_.assign(pixels, make_float4(0.f, 0.f, 0.f, 0.f));
        return copy_.data();
    }
    void copy(void* to, std::ptrdiff_t toPitch, const void* from, std::ptrdiff_t fromPitch, size_t bytes,
              int rows) const {
        for (int row = 0; row < rows; ++row)
            std::memcpy(static_cast<char*>(to) + row * toPitch, static_cast<const char*>(from) + row * fromPitch,
                        bytes);
    }

private:
    std::vector<float4> copy_;
};

/// A packed copy of a host image in device memory, in the render's stream
/// order (the CUDA path): copies are queued on the stream and the copy is
/// freed once they are done.
class DeviceRows {
public:
    explicit DeviceRows(gpu::Stream stream) : stream_(stream) {}
    ~DeviceRows() {
        if (copy_) TESSALINE_CHECK_GPU(gpu::freeAsync(copy_, stream_));
    }
    DeviceRows(const DeviceRows&) = delete;
    DeviceRows& operator=(const DeviceRows&) = delete;

    float4* allocate(size_t pixels) {
        TESSALINE_REQUIRE_GPU(gpu::mallocAsync(&copy_, pixels * sizeof(float4), stream_),
                              "a packed copy of a host image");
        return static_cast<float4*>(copy_);
    }
    void copy(void* to, std::ptrdiff_t toPitch, const void* from, std::ptrdiff_t fromPitch, size_t bytes,
              int rows) const {
        // Rows stored bottom up (a negative pitch) go one at a time.
        const bool ascending = toPitch >= 0 && fromPitch >= 0;
        for (int row = 0; row < (ascending ? 1 : rows); ++row)
            TESSALINE_REQUIRE_GPU(gpu::copy2DAsync(static_cast<char*>(to) + row * toPitch, std::abs(toPitch),
                                                   static_cast<const char*>(from) + row * fromPitch,
                                                   std::abs(fromPitch), bytes, ascending ? rows : 1, stream_),
                                  "copying a host image");
    }

private:
    gpu::Stream stream_;
    void* copy_ = nullptr;
};

/// A host image as the stages need it: packed rows over `bounds` (the
/// source's bounds). The host's own pixels when they are laid out so, else a
/// packed copy kept by `Rows` (HostRows or DeviceRows), holding the image's
/// pixels where it has them.
template <class Rows>
class PackedFrame {
public:
    /// `image` seen over `bounds`; `copyIn` fills the copy with the image's
    /// pixels. `rowsArguments` make the Rows.
    template <class... RowsArguments>
    PackedFrame(const OFX::Image& image, const OfxRectI& bounds, bool copyIn, RowsArguments&&... rowsArguments)
        : image_(image), bounds_(bounds), rows_(std::forward<RowsArguments>(rowsArguments)...) {
        const int width = bounds.x2 - bounds.x1, height = bounds.y2 - bounds.y1;
        const OfxRectI& own = image.bounds();
        // Kernels read and write whole float4 pixels, which a GPU accesses only
        // at multiples of their alignment (16 bytes): other images are copied.
        const bool aligned = reinterpret_cast<uintptr_t>(image.data()) % alignof(float4) == 0;
        const bool packed = own.x1 == bounds.x1 && own.x2 == bounds.x2 && own.y1 == bounds.y1 && own.y2 == bounds.y2 &&
                            image.rowBytes() == width * kBytesPerPixel && aligned;
        if (packed) {
            pixels_ = static_cast<float4*>(image.data());
            return;
        }
        copy_ = rows_.allocate(static_cast<size_t>(width) * static_cast<size_t>(height));
        pixels_ = copy_;
        if (copyIn) transfer(true, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    }
    float4* pixels() const { return pixels_; }
    /// Writes a copy back into the image over `window`; the host's own pixels need nothing.
    void copyOut(const OfxRectI& window) {
        if (copy_) transfer(false, window);
    }

private:
    /// Copies the rows the image, the bounds and `limit` share into the copy, or out of it.
    void transfer(bool in, const OfxRectI& limit) {
        const OfxRectI& own = image_.bounds();
        const int x1 = std::max({own.x1, bounds_.x1, limit.x1}), x2 = std::min({own.x2, bounds_.x2, limit.x2});
        const int y1 = std::max({own.y1, bounds_.y1, limit.y1}), y2 = std::min({own.y2, bounds_.y2, limit.y2});
        if (x1 >= x2 || y1 >= y2) return;
        const std::ptrdiff_t width = bounds_.x2 - bounds_.x1;
        float4* packed = copy_ + (y1 - bounds_.y1) * width + (x1 - bounds_.x1);
        void* host = image_.pixelAddress(x1, y1);
        const std::ptrdiff_t packedPitch = width * kBytesPerPixel;
        const size_t bytes = static_cast<size_t>(x2 - x1) * kBytesPerPixel;
        if (in)
            rows_.copy(packed, packedPitch, host, image_.rowBytes(), bytes, y2 - y1);
        else
            rows_.copy(host, image_.rowBytes(), packed, packedPitch, bytes, y2 - y1);
    }

    const OFX::Image& image_;
    OfxRectI bounds_;
    Rows rows_;
    float4* copy_ = nullptr;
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
    if (renderContext_.statedEncoding >= 0) settings.colorManagement.cmsChoice = renderContext_.statedEncoding;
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
    const OfxRectI& bounds = srcImg_->bounds();
    const int width = bounds.x2 - bounds.x1, height = bounds.y2 - bounds.y1;
    const auto stream = static_cast<gpu::Stream>(cudaStream_);
    int device = 0;
    TESSALINE_CHECK_GPU(gpu::streamDevice(stream, device));
    if (gpuLost(device)) {
        // The CUDA path's images are host memory here: the CPU renderer draws them.
        if constexpr (gpu::kDeviceInHostMemory) return processImagesCPU();
        throw OFX::Exception::Suite(kOfxStatFailed, "The GPU failed earlier in this session: restart the application.");
    }
    try {
        DeviceRender render(stream);
        PackedFrame<DeviceRows> source(*srcImg_, bounds, true, stream);
        PackedFrame<DeviceRows> destination(*dstImg_, bounds, false, stream);
        buffersInitialization(stream, width, height, settings_);
        runFrame(stream, width, height, settings_, source.pixels(), destination.pixels());
        destination.copyOut(renderWindow_);
        // A render without a stream has its work done here, where a kernel
        // that faulted fails it.
        render.finish();
    } catch (const CudaMemoryException& e) {
        // The pipeline's steps report their own failures; these are the
        // render's around them (the stream, the host images' copies, the
        // work's end).
        failRender(e, device);
    }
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
    PackedFrame<HostRows> source(*srcImg_, bounds, true);
    PackedFrame<HostRows> destination(*dstImg_, bounds, false);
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
    writeLogLine("The bundle's CPU renderer is not available (see above): the frame is passed through unchanged.",
                 kLogError, false);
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
