#include "engine/DevicePipeline.h"

#include "common/GPU/CopyKernels.h"
#include "common/GPU/Filters/SpatialFilterPool.h"
#include "common/GPU/GpuErrors.h"
#include "common/GPU/Launch.h"
#include "common/GPU/Log.h"
#include "common/GPU/Runtime.h"
#include "common/GPU/TexSurf.h"
#include "engine/ErrorBox.h"
#include "engine/FrameStage.h"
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
// (working image, six scratch images, mask), the stages' own images and
// filters, and a margin over those for what is not counted there (allocation
// granularity, the host's frame buffers, grain grids beyond the frame). The
// margin keeps the estimate hosts plan with at 1583.125 bytes per pixel for
// today's stages; a stage that adds an image raises it.
constexpr double kVramBaseBytes = 33554432.0;
constexpr double kFrameImagesBytesPerPixel = (1 + 6) * 4 * sizeof(float) + sizeof(float);
constexpr double kVramMarginBytesPerPixel = 935.25;

struct DevicePipeline {
    bool allowed = false;
    bool ready = false;
    int32_t maxAllowedVramMB = 0;
    uint64_t footprintMB = 0;
    bool failed = false;
    int32_t errorCode = 0;
    std::string errorMessage;
    std::string deviceName;
    int device = 0;

    int32_t width = 0, height = 0;
    GlobalSettings globalSettings{};
    RoiParams roi{};
    float resolutionFactor = 1;

    std::unique_ptr<SpatialFilterPool> filterPool;
    std::unique_ptr<TexSurf> workImage;
    std::array<std::unique_ptr<TexSurf>, 6> scratch;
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
    TESSALINE_CHECK_GPU(gpu::streamDevice(stream, device));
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

void updateBuffers(DevicePipeline& p, int width, int height, const TessalineModulesSettings& s) {
    TESSALINE_CHECK_GPU(gpu::setDevice(p.device));
    // Previews and thumbnails without textures never touch the buffers.
    if (texturesSkipped(s)) return;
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

/// Runs a buffer operation; GPU memory exhaustion and other failures free the
/// device's buffers and fail the render instead of stopping the host.
template <class Operation>
void guarded(DevicePipeline& p, Operation operation) {
    try {
        operation();
    } catch (const CudaMemoryException& e) {
        std::string text = "Tessaline - GPU Memory Error\n----------------------------\n\n" + e.userMessage() +
                           "\n\nTechnical details:\n" + e.what() + "\n\n";
        if (e.code() == gpu::kErrorMemoryAllocation)
            text += "Solutions:\n  - Reduce timeline resolution (proxy)\n  - Close other GPU applications\n  - Disable "
                    "some Tessaline modules\n  - Use a GPU with more VRAM\n\n";
        text += "This frame was not rendered.";
        writeLogLine(text, kLogError, false);
        showErrorBox(kBoxTitle, text);
        p.failed = true;
        p.errorCode = e.code();
        p.errorMessage = e.userMessage();
        releaseBuffers(p);
        throw OFX::Exception::Suite(kOfxStatErrMemory, e.userMessage());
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

} // namespace

double vramEstimate(int width, int height) {
    static const double stagesBytesPerPixel = [] {
        double sum = 0;
        for (const auto& stage : makeRenderStages()) sum += stage->bytesPerPixel();
        return sum;
    }();
    const double perPixel = kFrameImagesBytesPerPixel + stagesBytesPerPixel + kVramMarginBytesPerPixel;
    return kVramBaseBytes + perPixel * static_cast<double>(width) * static_cast<double>(height);
}

void createDevicePipeline(gpu::Stream stream) {
    const int device = deviceOf(stream);
    std::lock_guard<std::mutex> lock(pipelineMutex);
    if (pipelineOf(device)) return;
    if (pipelineRegistry.empty()) logDeviceReport();
    auto pipeline = std::make_unique<DevicePipeline>();
    pipeline->device = device;
    gpu::DeviceProperties properties;
    if (gpu::deviceProperties(device, properties) == gpu::kSuccess) pipeline->deviceName = properties.name;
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
    if (tooLarge(width, height)) {
        writeLogLine("Resolution " + sizeText(width, height) + " is not supported.", kLogError, false);
        passThroughCopy(stream, frame);
        showErrorBox(kBoxTitle, "Tessaline cannot render images with dimensions above 16K.");
        return;
    }
    checkMemoryPressure(p->footprintMB, p->deviceName, device);
    if (!p->ready || !p->workImage) {
        passThroughCopy(stream, frame);
        return;
    }

    const RegionUse region = regionUse(p->roi, settings, width, height);
    const bool stagesRun = texturesRun(*p, settings);
    launchInputStage(stream, frame, *p->workImage, settings.colorManagement, region, stagesRun);
    if (stagesRun) runStages(*p, stream, settings);
    launchOutputStage(stream, frame, *p->workImage, settings.colorManagement, region);
}

void releaseDevicePipeline(int32_t device) {
    std::lock_guard<std::mutex> lock(pipelineMutex);
    if (DevicePipeline* p = pipelineOf(device)) releaseBuffers(*p);
}

void destroyDevicePipelines() {
    std::lock_guard<std::mutex> lock(pipelineMutex);
    pipelineRegistry.clear();
}

} // namespace PAVO
