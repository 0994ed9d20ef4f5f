#include "engine/DevicePipeline.h"

#include "common/GPU/Filters/SpatialFilterPool.h"
#include "common/GPU/GpuErrors.h"
#include "common/GPU/Kernel/CopyKernels.h"
#include "common/GPU/Launch.h"
#include "common/GPU/Log.h"
#include "common/GPU/Runtime.h"
#include "common/GPU/TexSurf.h"
#include "engine/ErrorBox.h"
#include "engine/FrameStage.h"
#include "engine/GpuLoss.h"
#include "engine/GpuMemoryReport.h"
#include "engine/ModuleList.h"
#include "framework/HostExtensions.h"
#include "utils/PluginLog.h"

#include <ofxsupport/Exceptions.h>

#include <array>
#include <memory>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace PAVO {

namespace {

constexpr const char* kBoxTitle = "TESSALINE";

/// The GPU layer's messages go to the plug-in's log.
void logGpuLine(gpu::LogLevel level, const std::string& message) {
    const auto logLevel =
        level == gpu::LogLevel::Error ? kLogError : (level == gpu::LogLevel::Warning ? kLogWarning : kLogInfo);
    writeLogLine(message, logLevel, false);
}
[[maybe_unused]] const bool gpuLogRouted = (gpu::setLogSink(&logGpuLine), true);

// GPU memory a render is planned with: a fixed part, the frame's shared images
// (working image, scratch images, mask), the stages' own images and filters,
// and a margin over those for what is not counted there (allocation
// granularity, the host's frame buffers, grain grids beyond the frame). The
// margin keeps the estimate hosts plan with at 1583.125 bytes per pixel for
// today's stages (planned when the frame had six scratch images: fewer leave
// the figure as it was); a stage that adds an image raises it.
constexpr double kVramBaseBytes = 33554432.0;
constexpr double kFrameImagesBytesPerPixel = (1 + kScratchImageCount) * 4 * sizeof(float) + sizeof(float);
constexpr double kVramMarginBytesPerPixel = 935.25 + (6 - kScratchImageCount) * 4 * sizeof(float);

struct DevicePipeline {
    bool allowed = false;
    bool ready = false;
    int32_t maxAllowedVramMB = 0;
    uint64_t footprintMB = 0;
    std::string deviceName;
    int device = 0;

    int32_t width = 0, height = 0;
    GlobalSettings globalSettings{};
    RoiParams roi{};
    float resolutionFactor = 1;

    std::unique_ptr<SpatialFilterPool> filterPool;
    std::unique_ptr<TexSurf> workImage;
    std::array<std::unique_ptr<TexSurf>, kScratchImageCount> scratch;
    std::unique_ptr<TexSurf> maskImage;
    std::vector<std::unique_ptr<RenderStage>> stages = makeRenderStages();

    StageSetup setup() const { return {device, *filterPool, width, height, resolutionFactor}; }
    FrameImages images() const {
        FrameImages images{workImage.get(), {}, maskImage.get()};
        for (size_t i = 0; i < scratch.size(); ++i) images.scratch[i] = scratch[i].get();
        return images;
    }
};

std::mutex pipelineMutex;
std::unordered_map<int32_t, std::unique_ptr<DevicePipeline>> pipelineRegistry;

int deviceOf(gpu::Stream stream) {
    int device = 0;
    TESSALINE_REQUIRE_GPU(gpu::streamDevice(stream, device), "finding the device of the host's stream");
    return device;
}

DevicePipeline* pipelineOf(int device) {
    const auto found = pipelineRegistry.find(device);
    return found == pipelineRegistry.end() ? nullptr : found->second.get();
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

bool tooLarge(int width, int height) { return width > kMaxFrameSize || height > kMaxFrameSize; }

bool regionChanged(const GlobalSettings& a, const GlobalSettings& b) {
    return a.roiActive != b.roiActive || a.roiRatio != b.roiRatio || a.roiZoom != b.roiZoom ||
           a.roiOffsetWidth != b.roiOffsetWidth || a.roiOffsetHeight != b.roiOffsetHeight;
}

// ---------------------------------------------------------------- buffers

void releaseBuffers(DevicePipeline& p) {
    for (auto& stage : p.stages) stage->release();
    p.filterPool.reset();
    p.workImage.reset();
    for (auto& i : p.scratch) i.reset();
    p.maskImage.reset();
    p.ready = false;
}

void allocateFrameImages(DevicePipeline& p) {
    const auto image = [&p](int channels) { return std::make_unique<TexSurf>(p.device, p.width, p.height, channels); };
    p.workImage = image(4);
    for (auto& i : p.scratch) i = image(4);
    p.maskImage = image(1);
}

void allocateBuffers(DevicePipeline& p, int width, int height, const TessalineModulesSettings& s) {
    releaseBuffers(p);
    p.width = width;
    p.height = height;
    p.globalSettings = s.globalSettings;
    p.resolutionFactor = s.globalSettings.resolutionFactor;
    p.filterPool = std::make_unique<SpatialFilterPool>(p.device);
    allocateFrameImages(p);
    const StageSetup setup = p.setup();
    for (auto& stage : p.stages) stage->allocate(setup, s);
    p.roi = computeRoiParams(s.globalSettings, width, height);
    p.ready = true;
}

void resizeFrame(DevicePipeline& p, int width, int height) {
    for (auto& stage : p.stages) stage->giveBack(*p.filterPool);
    p.filterPool->purge();
    p.width = width;
    p.height = height;
    for (auto* image : {&p.workImage, &p.maskImage}) (*image)->allocate(p.device, width, height, (*image)->channels());
    for (auto& i : p.scratch) i->allocate(p.device, width, height, 4);
    const StageSetup setup = p.setup();
    for (auto& stage : p.stages) stage->resize(setup);
}

/// Gives the frame images a size a preview or thumbnail does not fit.
void fitFrame(DevicePipeline& p, int width, int height) {
    resizeFrame(p, width, height);
    p.roi = computeRoiParams(p.globalSettings, width, height);
}

void updateBuffers(DevicePipeline& p, int width, int height, const TessalineModulesSettings& s) {
    // Previews and thumbnails without textures leave the buffers as they are,
    // unless the frame does not fit them.
    if (texturesSkipped(s)) {
        if (width > p.width || height > p.height) fitFrame(p, width, height);
        return;
    }
    const bool sizeChanged = width != p.width || height != p.height;
    p.resolutionFactor = s.globalSettings.resolutionFactor;
    if (sizeChanged) resizeFrame(p, width, height);
    // Only stages that run are prepared; each remembers what it was tuned for.
    const StageSetup setup = p.setup();
    for (auto& stage : p.stages)
        if (stage->enabled(s)) stage->prepare(setup, s);
    if (sizeChanged || regionChanged(s.globalSettings, p.globalSettings))
        p.roi = computeRoiParams(s.globalSettings, width, height);
    p.globalSettings = s.globalSettings;
    p.filterPool->purgeIfDirty();
}

/// Runs a step of a frame. A GPU failure (memory exhausted, a launch or a
/// runtime call failing) and any other failure free the device's buffers and
/// fail the render instead of stopping the host; the next render tries again.
template <class Operation>
void guarded(DevicePipeline& p, Operation operation) {
    try {
        operation();
    } catch (const CudaMemoryException& e) {
        releaseBuffers(p);
        failRender(e, p.device);
    } catch (const std::exception& e) {
        writeLogLine(std::string("Unexpected error: ") + e.what(), kLogError, false);
        releaseBuffers(p);
        throw OFX::Exception::Suite(kOfxStatFailed, e.what());
    }
}

void passThroughCopy(gpu::Stream stream, const HostFrame& frame) {
    gpu::launch2D(stream, frame.width, frame.height, k_write_BuffToBuff{frame.sourceImage(), frame.destinationImage()});
}

/// Whether any texture stage runs: previews and thumbnails without textures skip them all.
bool texturesRun(const DevicePipeline& p, const TessalineModulesSettings& s) {
    if (texturesSkipped(s)) return false;
    for (const auto& stage : p.stages)
        if (stage->enabled(s)) return true;
    return false;
}

/// Runs the enabled stages in order until one ends the chain.
void runStages(const DevicePipeline& p, gpu::Stream stream, const TessalineModulesSettings& s) {
    const FrameImages images = p.images();
    const StageRun run{stream, p.width, p.height, images};
    for (const auto& stage : p.stages)
        if (stage->enabled(s) && stage->run(run, s) == StageOutcome::EndChain) return;
}

/// The frame through the pipeline: input, the texture stages, output; or the
/// source passed through when the frame is too large or the pipeline holds no
/// buffers.
void runPipeline(DevicePipeline& p, gpu::Stream stream, const HostFrame& frame, const TessalineModulesSettings& s) {
    if (tooLarge(frame.width, frame.height)) {
        writeLogLine("Resolution " + sizeText(frame.width, frame.height) + " is not supported.", kLogError, false);
        passThroughCopy(stream, frame);
        showErrorBox(kBoxTitle, "Tessaline cannot render images with dimensions above 16K.");
        return;
    }
    checkMemoryPressure(p.footprintMB, p.deviceName, p.device);
    if (!p.ready || !p.workImage) {
        passThroughCopy(stream, frame);
        return;
    }
    const RegionUse region = regionUse(p.roi, s, frame.width, frame.height);
    const bool stagesRun = texturesRun(p, s);
    launchInputStage(stream, frame, *p.workImage, s.colorManagement, region, stagesRun);
    if (stagesRun) runStages(p, stream, s);
    launchOutputStage(stream, frame, *p.workImage, s.colorManagement, region);
}

} // namespace

void failRender(const CudaMemoryException& e, int device) {
    noteGpuFailure(device, e);
    std::string text = "Tessaline - GPU Memory Error\n----------------------------\n\n" + e.userMessage() +
                       "\n\nTechnical details:\n" + e.what() + "\n\n";
    const bool outOfMemory = e.code() == gpu::kErrorMemoryAllocation;
    if (outOfMemory)
        text += "Solutions:\n  - Reduce timeline resolution (proxy)\n  - Close other GPU applications\n  - Disable "
                "some Tessaline modules\n  - Use a GPU with more VRAM\n\n";
    text += "This frame was not rendered.";
    writeLogLine(text, kLogError, false);
    showErrorBox(kBoxTitle, text);
    throw OFX::Exception::Suite(outOfMemory ? kOfxStatErrMemory : kOfxStatFailed, e.userMessage());
}

double vramEstimate(int width, int height) {
    static const double stagesBytesPerPixel = [] {
        double sum = 0;
        for (const auto& stage : makeRenderStages()) sum += stage->bytesPerPixel();
        return sum;
    }();
    const double perPixel = kFrameImagesBytesPerPixel + stagesBytesPerPixel + kVramMarginBytesPerPixel;
    return kVramBaseBytes + perPixel * static_cast<double>(width) * static_cast<double>(height);
}

bool checkGpuSupport() {
    int count = 0;
    int status = gpu::checkDriver();
    if (status == gpu::kSuccess) status = gpu::deviceCount(count);
    if (status == gpu::kSuccess && count == 0) status = gpu::kErrorNoDevice;
    if (status != gpu::kSuccess) {
        gpu::lastError(); // consumed here
        writeLogLine(std::string("The GPU path cannot run here (") + gpu::errorString(status) +
                         "): frames render on the CPU.",
                     kLogWarning, false);
        return false;
    }
    std::string refused;
    int usable = 0;
    for (int device = 0; device < count; ++device) {
        if (gpu::checkKernelImage(device) == gpu::kSuccess) {
            ++usable;
            continue;
        }
        gpu::lastError(); // consumed here
        gpu::DeviceProperties p;
        TESSALINE_CHECK_GPU(gpu::deviceProperties(device, p));
        refused += std::string(refused.empty() ? "" : ", ") + "GPU #" + std::to_string(device) + " " + p.name +
                   " (compute capability " + std::to_string(p.major) + "." + std::to_string(p.minor) + ")";
    }
    if (refused.empty()) return true;
    writeLogLine(refused + " cannot run this build's kernels" +
                     (usable > 0 ? ": renders on it fail." : ": frames render on the CPU."),
                 kLogWarning, false);
    return usable > 0;
}

void createDevicePipeline(gpu::Stream stream) {
    const int device = deviceOf(stream);
    std::lock_guard<std::mutex> lock(pipelineMutex);
    if (pipelineOf(device)) return;
    if (pipelineRegistry.empty()) logDeviceReport();
    auto pipeline = std::make_unique<DevicePipeline>();
    pipeline->device = device;
    gpu::DeviceProperties properties;
    const int status = gpu::deviceProperties(device, properties);
    TESSALINE_CHECK_GPU(status);
    if (status == gpu::kSuccess) pipeline->deviceName = properties.name;
    pipelineRegistry.emplace(device, std::move(pipeline));
}

void initializationClearance(gpu::Stream stream, double requiredBytes) {
    const int device = deviceOf(stream);
    std::lock_guard<std::mutex> lock(pipelineMutex);
    DevicePipeline* p = pipelineOf(device);
    if (!p) {
        writeLogLine("Initialization Clearance: Cuda Pipeline was not initialized!", kLogError, false);
        return;
    }
    if (!isFilmLightHost()) {
        p->allowed = true;
        return;
    }
    const double allowance = vramAllowance().allowance(device);
    if (allowance < requiredBytes) return;
    p->allowed = true;
    const int32_t mb = static_cast<int32_t>(allowance / 1048576.0);
    if (mb > p->maxAllowedVramMB) {
        p->maxAllowedVramMB = mb;
        writeLogLineWithNumber(
            "Maximum VRAM allowed reach a new maximum on device #" + std::to_string(device) + " (in MB): ", mb,
            kLogInfo, false);
    }
}

void buffersInitialization(gpu::Stream stream, int width, int height, const TessalineModulesSettings& settings) {
    if (tooLarge(width, height)) {
        writeLogLine("Resolution " + sizeText(width, height) + " is not supported.", kLogError, false);
        return;
    }
    const int device = deviceOf(stream);
    std::lock_guard<std::mutex> lock(pipelineMutex);
    DevicePipeline* p = pipelineOf(device);
    if (!p) {
        writeLogLine("Buffers Initialization: Cuda Pipeline was not initialized!", kLogError, false);
        return;
    }
    if (p->ready)
        guarded(*p, [&] { updateBuffers(*p, width, height, settings); });
    else if (p->allowed)
        guarded(*p, [&] { allocateBuffers(*p, width, height, settings); });
}

void runFrame(gpu::Stream stream, int width, int height, const TessalineModulesSettings& settings, const float4* source,
              float4* destination) {
    const int device = deviceOf(stream);
    std::lock_guard<std::mutex> lock(pipelineMutex);
    DevicePipeline* p = pipelineOf(device);
    if (!p) {
        writeLogLine("CUDA Runner: Cuda Pipeline was not initialized!", kLogError, false);
        return;
    }
    const HostFrame frame{width, height, source, destination};
    guarded(*p, [&] { runPipeline(*p, stream, frame, settings); });
}

void releaseDevicePipeline(int32_t device) {
    std::lock_guard<std::mutex> lock(pipelineMutex);
    DevicePipeline* p = pipelineOf(device);
    if (!p) return;
    const gpu::DeviceScope onDevice(device);
    releaseBuffers(*p);
    TESSALINE_CHECK_GPU(gpu::finishWork(device));
}

void destroyDevicePipelines() {
    std::lock_guard<std::mutex> lock(pipelineMutex);
    for (const auto& [device, pipeline] : pipelineRegistry) {
        const gpu::DeviceScope onDevice(device);
        releaseBuffers(*pipeline);
        TESSALINE_CHECK_GPU(gpu::finishWork(device));
    }
    pipelineRegistry.clear();
}

DeviceRender::DeviceRender(gpu::Stream stream) : stream_(stream), device_(deviceOf(stream)), onDevice_(device_) {
    // An error the host's own calls left on this thread is not this render's.
    gpu::lastError();
    gpu::beginWork(device_, stream_);
}

void DeviceRender::finish() {
    finished_ = true;
    gpu::endWork(device_, stream_);
    if (!stream_) TESSALINE_REQUIRE_GPU(gpu::finishWork(device_), "the render's work");
}

DeviceRender::~DeviceRender() {
    if (finished_) return;
    gpu::endWork(device_, stream_);
    if (!stream_) TESSALINE_CHECK_GPU(gpu::finishWork(device_));
}

} // namespace PAVO
