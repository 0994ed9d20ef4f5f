/*
 * Keeps one CUDA pipeline per GPU device, in a registry guarded by one mutex, and drives it
 * through the order of calls a render needs. createDevicePipeline registers the device, and
 * initializationClearance decides whether it may allocate. buffersInitialization then allocates or
 * updates images and filters for the frame size and settings, and cudaRunner launches the input
 * and output kernels. Buffer work runs inside guarded, which on failure logs the error, frees the
 * device's buffers and rethrows as an OFX exception. releaseDevicePipeline frees one device's
 * buffers but keeps its entry; destroyDevicePipelines drops every entry.
 */
#include "GPU/TessalineDispatcher.h"

#include "GPU/Conform.h"
#include "GPU/ErrorBox.h"
#include "GPU/FilterTuning.h"
#include "GPU/GpuMemoryReport.h"
#include "GPU/kernels/ColorKernels.h"
#include "common/GPU/CopyKernels.h"
#include "common/GPU/CudaErrors.h"
#include "common/GPU/Filters/GaussianFilter.h"
#include "common/GPU/Filters/LanczosFilter.h"
#include "common/GPU/Filters/SpatialFilterPool.h"
#include "common/GPU/Launch.h"
#include "common/GPU/Runtime.h"
#include "common/GPU/TexSurf.h"
#include "plugin/HostExtensions.h"
#include "utils/PluginLog.h"

#include <ofxsupport/Exceptions.h>

#include <array>
#include <memory>
#include <mutex>
#include <random>
#include <unordered_map>

namespace PAVO {

namespace {

constexpr const char* kBoxTitle = "TESSALINE";

struct CudaPipeline {
    // Set by initializationClearance; buffers are first allocated only once this is true, and
    // freeing them leaves it set.
    bool allowed = false;
    // True from a finished allocateBuffers until releaseBuffers. It picks between updating and
    // allocating, and cudaRunner passes frames through while it is false.
    bool ready = false;
    // The largest allowance seen on this device, in MB; only a new maximum is logged.
    int32_t maxAllowedVramMB = 0;
    // Passed to checkMemoryPressure on every run.
    uint64_t footprintMB = 0;
    // Set, together with the code and message below, when guarded catches a GPU memory exception.
    bool failed = false;
    int32_t errorCode = 0;
    std::string errorMessage;
    std::string deviceName;
    int device = 0;

    // The frame size that the full-size images and filters were last made for; a different size
    // triggers resizeFullSize.
    int32_t width = 0, height = 0;
    RoiParams roi{};
    // The conform block last seen, compared field by field to decide whether the region of
    // interest must be recomputed.
    ConformSettings conform{};
    Tuned<DiffusionSettings> diffusion;
    Tuned<freqSepModuleSettings> freqSep;
    Tuned<HalationSettings> halation;
    Tuned<GrainSettings> grain;
    /// Size of the grain buffers; 0 × 0 when they hold nothing usable.
    GrainSize grainSize{0, 0};
    float resolutionFactor = 1;

    // Must exist before any filter is built, since each filter is created against it and gives its
    // buffers back to it.
    std::unique_ptr<CudaSpatialFilterPool> filterPool;
    std::unique_ptr<TexSurf> workImage;
    std::array<std::unique_ptr<TexSurf>, 6> scratch;
    std::unique_ptr<TexSurf> maskImage;
    std::array<std::unique_ptr<TexSurf>, 3> grainLayers;
    std::array<std::unique_ptr<TexSurf>, 2> grainPlanes;

    std::array<std::unique_ptr<GaussianFilter>, 7> diffusionBlur;
    std::array<std::unique_ptr<GaussianFilter>, 6> freqSepBlur;
    std::unique_ptr<GaussianFilter> halationBlur;
    std::unique_ptr<GaussianFilter> halationSoftBlur;
    std::array<std::unique_ptr<GaussianFilter>, 3> grainBlur;
    std::unique_ptr<GaussianFilter> maskBlur;
    std::array<std::unique_ptr<LanczosFilter>, 2> grainResample;

    // A fixed seed, so each new pipeline starts the same random sequence.
    std::mt19937 random{5489u};
};

// Guards the registry and every pipeline in it; every public function below that touches a
// pipeline holds it for its whole body.
std::mutex pipelineMutex;
std::unordered_map<int32_t, std::unique_ptr<CudaPipeline>> pipelineRegistry;

// Every public call finds its pipeline through the device that the host's stream runs on.
int deviceOf(gpu::Stream stream) {
    int device = 0;
    TESSALINE_CHECK_CUDA(gpu::streamDevice(stream, device));
    return device;
}

CudaPipeline* pipelineOf(int device) {
    const auto found = pipelineRegistry.find(device);
    return found == pipelineRegistry.end() ? nullptr : found->second.get();
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Either dimension above kMaxFrameSize is enough to refuse the frame.
bool tooLarge(int width, int height) { return width > kMaxFrameSize || height > kMaxFrameSize; }

// ---------------------------------------------------------------- buffers

void releaseBuffers(CudaPipeline& p) {
    // Filters are dropped before the filterPool they were created with and give buffers back to.
    for (auto& f : p.diffusionBlur) f.reset();
    for (auto& f : p.freqSepBlur) f.reset();
    p.halationBlur.reset();
    p.halationSoftBlur.reset();
    for (auto& f : p.grainBlur) f.reset();
    p.maskBlur.reset();
    for (auto& f : p.grainResample) f.reset();
    p.filterPool.reset();
    p.workImage.reset();
    for (auto& i : p.scratch) i.reset();
    for (auto& i : p.grainLayers) i.reset();
    for (auto& i : p.grainPlanes) i.reset();
    p.maskImage.reset();
    // A 0 × 0 size never equals a computed grain size, so the grain buffers are rebuilt when grain
    // next runs.
    p.grainSize = {0, 0};
    // Clearing ready sends the next buffersInitialization down the allocation path, provided the
    // device is still allowed.
    p.ready = false;
}

std::unique_ptr<TexSurf> image(const CudaPipeline& p, int width, int height, int channels) {
    return std::make_unique<TexSurf>(p.device, width, height, channels);
}

std::unique_ptr<GaussianFilter> blur(CudaPipeline& p, int width, int height, float sigma, int channels) {
    return std::make_unique<GaussianFilter>(p.device, *p.filterPool, width, height, sigma, channels);
}

void tuneDiffusion(CudaPipeline& p, const DiffusionSettings& d, float factor) {
    const auto sigmas = diffusionSigmas(d, factor);
    for (size_t i = 0; i < sigmas.size(); ++i) p.diffusionBlur[i]->setRadius(sigmas[i]);
    p.diffusion = {d, factor, true};
}

void tuneFreqSep(CudaPipeline& p, const freqSepModuleSettings& f, float factor) {
    const auto sigmas = freqSepSigmas(f, factor);
    for (size_t i = 0; i < sigmas.size(); ++i) p.freqSepBlur[i]->setRadius(sigmas[i]);
    p.freqSep = {f, factor, true};
}

void tuneHalation(CudaPipeline& p, const HalationSettings& h, float factor) {
    p.halationBlur->setRadius(halationSigma(h, factor));
    p.halationSoftBlur->setRadius(halationSoftSigma(factor));
    p.halation = {h, factor, true};
}

void tuneGrain(CudaPipeline& p, const GrainSettings& g, float factor) {
    const auto sigmas = grainBlurSigmas(g);
    for (size_t i = 0; i < sigmas.size(); ++i) p.grainBlur[i]->setRadius(sigmas[i]);
    p.maskBlur->setRadius(maskSigma(g, factor));
    const auto scales = grainResampleScales(g, factor);
    for (size_t i = 0; i < scales.size(); ++i) p.grainResample[i]->setScale(make_float2(scales[i].x, scales[i].y));
    p.grain = {g, factor, true};
}

void allocateGrainImages(CudaPipeline& p, GrainSize size) {
    for (auto& i : p.grainLayers) i = image(p, size.width, size.height, 2);
    for (auto& i : p.grainPlanes) i = image(p, size.width, size.height, 4);
    p.grainSize = size;
}

// Builds everything from scratch, so it starts by releasing whatever a previous or failed
// allocation left. Full-frame images and filters use width × height, while grain layers, grain
// blurs and resamplers use the grain size. Recording each module as tuned here keeps updateBuffers
// from retuning on the very next frame.
void allocateBuffers(CudaPipeline& p, int width, int height, const TessalineModulesSettings& s) {
    releaseBuffers(p);
    const float factor = s.conform.resolutionFactor;
    p.width = width;
    p.height = height;
    p.conform = s.conform;
    p.resolutionFactor = factor;
    const GrainSize grain = grainSize(s.grain, factor, width, height);

    p.filterPool = std::make_unique<CudaSpatialFilterPool>(p.device);
    p.workImage = image(p, width, height, 4);
    for (auto& i : p.scratch) i = image(p, width, height, 4);
    allocateGrainImages(p, grain);
    p.maskImage = image(p, width, height, 1);

    const auto diffusion = diffusionSigmas(s.diffusion, factor);
    for (size_t i = 0; i < diffusion.size(); ++i) p.diffusionBlur[i] = blur(p, width, height, diffusion[i], 4);
    const auto freqSep = freqSepSigmas(s.freqSep, factor);
    for (size_t i = 0; i < freqSep.size(); ++i) p.freqSepBlur[i] = blur(p, width, height, freqSep[i], 4);
    p.halationBlur = blur(p, width, height, halationSigma(s.halation, factor), 4);
    p.halationSoftBlur = blur(p, width, height, halationSoftSigma(factor), 4);
    const auto layers = grainBlurSigmas(s.grain);
    // The grain blurs work on the 2-channel grain layers, at the grain size and not the frame
    // size.
    for (size_t i = 0; i < layers.size(); ++i) p.grainBlur[i] = blur(p, grain.width, grain.height, layers[i], 2);
    p.maskBlur = blur(p, width, height, maskSigma(s.grain, factor), 1);
    const auto scales = grainResampleScales(s.grain, factor);
    for (size_t i = 0; i < scales.size(); ++i)
        p.grainResample[i] = std::make_unique<LanczosFilter>(p.device, *p.filterPool, grain.width, grain.height,
                                                             make_float2(scales[i].x, scales[i].y), 4);
    p.diffusion = {s.diffusion, factor, true};
    p.freqSep = {s.freqSep, factor, true};
    p.halation = {s.halation, factor, true};
    p.grain = {s.grain, factor, true};
    // The region of interest is computed last, once the frame size is known.
    p.roi = computeRoiParams(s.conform, width, height);
    p.ready = true;
}

// All filters give their buffers back, and the pool is purged before anything is reallocated. Only
// the full-size images and filters are then resized; the grain filters stay given back until
// resizeGrain runs.
void resizeFullSize(CudaPipeline& p, int width, int height) {
    for (auto& f : p.diffusionBlur) f->giveBack(*p.filterPool);
    for (auto& f : p.freqSepBlur) f->giveBack(*p.filterPool);
    p.halationBlur->giveBack(*p.filterPool);
    p.halationSoftBlur->giveBack(*p.filterPool);
    for (auto& f : p.grainBlur) f->giveBack(*p.filterPool);
    p.maskBlur->giveBack(*p.filterPool);
    for (auto& f : p.grainResample) f->giveBack(*p.filterPool);
    p.filterPool->purge();
    // The grain buffers are remade when grain next runs.
    p.grainSize = {0, 0};

    // Reuses the existing TexSurf objects at the new size instead of replacing them.
    p.workImage->allocate(p.device, width, height, 4);
    for (auto& i : p.scratch) i->allocate(p.device, width, height, 4);
    p.maskImage->allocate(p.device, width, height, 1);
    for (auto& f : p.diffusionBlur) f->resize(*p.filterPool, width, height);
    for (auto& f : p.freqSepBlur) f->resize(*p.filterPool, width, height);
    p.halationBlur->resize(*p.filterPool, width, height);
    p.halationSoftBlur->resize(*p.filterPool, width, height);
    p.maskBlur->resize(*p.filterPool, width, height);
    p.width = width;
    p.height = height;
}

// buffersGivenBack is true when resizeFullSize has already returned the grain filters' buffers in
// this same update, so they are not given back a second time.
void resizeGrain(CudaPipeline& p, GrainSize size, bool buffersGivenBack) {
    if (!buffersGivenBack) {
        for (auto& f : p.grainBlur) f->giveBack(*p.filterPool);
        for (auto& f : p.grainResample) f->giveBack(*p.filterPool);
        p.filterPool->purge();
    }
    allocateGrainImages(p, size);
    for (auto& f : p.grainBlur) f->resize(*p.filterPool, size.width, size.height);
    for (auto& f : p.grainResample) f->resize(*p.filterPool, size.width, size.height);
}

// Makes the pipeline's device current before any GPU call. It returns early for previews and
// thumbnails only after that, so those frames leave sizes, tuning and region untouched.
void updateBuffers(CudaPipeline& p, int width, int height, const TessalineModulesSettings& s) {
    TESSALINE_CHECK_CUDA(gpu::setDevice(p.device));
    // Previews and thumbnails never touch the buffers.
    if (s.reducedRender || s.thumbnailRender) return;
    const float factor = s.conform.resolutionFactor;
    const bool sizeChanged = width != p.width || height != p.height;
    if (sizeChanged) resizeFullSize(p, width, height);

    if (s.grain.enabled) {
        const GrainSize grain = grainSize(s.grain, factor, width, height);
        // The grain buffers are only checked while grain is enabled, so a disabled grain module
        // keeps whatever buffers it has.
        if (!(grain == p.grainSize)) resizeGrain(p, grain, sizeChanged);
    }
    // Only modules that run are retuned; each remembers what it was tuned for.
    if (s.diffusion.enabled && p.diffusion.stale(s.diffusion, factor, &diffusionRadiiChanged))
        tuneDiffusion(p, s.diffusion, factor);
    if (s.freqSep.enabled && p.freqSep.stale(s.freqSep, factor, &freqSepRadiiChanged))
        tuneFreqSep(p, s.freqSep, factor);
    if (s.halation.enabled && p.halation.stale(s.halation, factor, &halationRadiiChanged))
        tuneHalation(p, s.halation, factor);
    if (s.grain.enabled && p.grain.stale(s.grain, factor, &grainRadiiChanged)) tuneGrain(p, s.grain, factor);

    const ConformSettings& c = s.conform;
    // These are the conform fields that computeRoiParams reads; any other conform change leaves
    // the region alone.
    if (sizeChanged || c.roiActive != p.conform.roiActive || c.roiFactor != p.conform.roiFactor ||
        c.roiZoom != p.conform.roiZoom || c.roiOffsetWidth != p.conform.roiOffsetWidth ||
        c.roiOffsetHeight != p.conform.roiOffsetHeight) {
        p.roi = computeRoiParams(c, width, height);
    }
    // Stored every time, so the next comparison is against this frame's settings.
    p.conform = c;
    p.resolutionFactor = factor;
    p.filterPool->purgeIfDirty();
}

/// Runs a buffer operation; GPU memory exhaustion and other failures free the
/// device's buffers and fail the render instead of stopping the host.
template <class Operation>
void guarded(CudaPipeline& p, Operation operation) {
    // Failures are turned into OFX Suite exceptions, so dispatchAction's handler reports a status
    // to the host. Memory errors give kOfxStatErrMemory and any other standard exception gives
    // kOfxStatFailed. Non-standard exceptions pass through unchanged, and the buffers are then not
    // released.
    try {
        operation();
    } catch (const CudaMemoryException& e) {
        std::string text = "Tessaline - GPU Memory Error\n----------------------------\n\n" + e.userMessage() +
                           "\n\nTechnical details:\n" + e.what() + "\n\n";
        // The list of solutions is added only for an allocation failure, not for other GPU memory
        // errors.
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

// Copies the source to the destination unchanged, so a frame that cannot be processed still fills
// the output.
void passThroughCopy(gpu::Stream stream, int width, int height, const float4* source, float4* destination) {
    gpu::launch2D(stream, width, height, k_write_BuffToBuff{width, source, destination});
}

} // namespace

// Does nothing when the device already has a pipeline. The device report is logged only for the
// first pipeline, and deviceName stays empty if the property query fails.
void createDevicePipeline(gpu::Stream stream) {
    const int device = deviceOf(stream);
    std::lock_guard<std::mutex> lock(pipelineMutex);
    if (pipelineOf(device)) return;
    if (pipelineRegistry.empty()) logDeviceReport();
    auto pipeline = std::make_unique<CudaPipeline>();
    pipeline->device = device;
    gpu::DeviceProperties properties;
    if (gpu::deviceProperties(device, properties) == gpu::kSuccess) pipeline->deviceName = properties.name;
    pipelineRegistry.emplace(device, std::move(pipeline));
}

// Without a registered pipeline the call only logs. Only the host recognised here is held to a
// VRAM allowance; any other host gets clearance unconditionally.
void initializationClearance(gpu::Stream stream, double requiredBytes) {
    const int device = deviceOf(stream);
    std::lock_guard<std::mutex> lock(pipelineMutex);
    CudaPipeline* p = pipelineOf(device);
    if (!p) {
        writeLogLine("Initialization Clearance: Cuda Pipeline was not initialized!", kLogError, false);
        return;
    }
    if (!isFilmLightHost()) {
        p->allowed = true;
        return;
    }
    const double allowance = vramAllowance().allowance(device);
    // An allowance below the requirement leaves allowed as it was, so a clearance granted earlier
    // stays in force.
    if (allowance < requiredBytes) return;
    p->allowed = true;
    // Bytes are turned into whole MB: an allowance of 2147483648 bytes gives 2048.
    const int32_t mb = static_cast<int32_t>(allowance / 1048576.0);
    if (mb > p->maxAllowedVramMB) {
        p->maxAllowedVramMB = mb;
        writeLogLineWithNumber("Maximum VRAM allowed reach a new maximum on device #" + std::to_string(device) +
                                   " (in MB): ",
                               mb, kLogInfo, false);
    }
}

// The size is checked before the lock is taken. A ready pipeline is updated, an allowed one is
// allocated, and otherwise nothing happens, so cudaRunner passes the frame through.
void buffersInitialization(gpu::Stream stream, int width, int height, const TessalineModulesSettings& settings) {
    if (tooLarge(width, height)) {
        writeLogLine("Resolution " + sizeText(width, height) + " is not supported.", kLogError, false);
        return;
    }
    const int device = deviceOf(stream);
    std::lock_guard<std::mutex> lock(pipelineMutex);
    CudaPipeline* p = pipelineOf(device);
    if (!p) {
        writeLogLine("Buffers Initialization: Cuda Pipeline was not initialized!", kLogError, false);
        return;
    }
    if (p->ready)
        guarded(*p, [&] { updateBuffers(*p, width, height, settings); });
    else if (p->allowed)
        guarded(*p, [&] { allocateBuffers(*p, width, height, settings); });
}

// Runs in order: check the size, check memory pressure, pass through if not ready, then the input
// kernel, an error check and the output kernel.
void cudaRunner(gpu::Stream stream, int width, int height, const TessalineModulesSettings& settings,
                const float4* source, float4* destination) {
    const int device = deviceOf(stream);
    std::lock_guard<std::mutex> lock(pipelineMutex);
    CudaPipeline* p = pipelineOf(device);
    if (!p) {
        writeLogLine("CUDA Runner: Cuda Pipeline was not initialized!", kLogError, false);
        return;
    }
    if (tooLarge(width, height)) {
        writeLogLine("Resolution " + sizeText(width, height) + " is not supported.", kLogError, false);
        passThroughCopy(stream, width, height, source, destination);
        showErrorBox(kBoxTitle, "Tessaline cannot render images with dimensions above 16K.");
        return;
    }
    checkMemoryPressure(p->footprintMB, p->deviceName, device);
    // A pipeline that was never allocated, or was freed after a failure, still produces output by
    // copying the source.
    if (!p->ready || !p->workImage) {
        passThroughCopy(stream, width, height, source, destination);
        return;
    }

    const gpu::Surface<float4> work = p->workImage->surface<float4>();
    // k_initModule fills the working image and writes a first result to the destination;
    // k_outModule then overwrites every destination pixel.
    gpu::launch2D(stream, width, height, k_initModule{width, height, source, destination, work, settings, p->roi});
    // Catches a failed input launch before the output kernel reads the working image.
    TESSALINE_CHECK_CUDA(gpu::lastError());
    // The texture modules join the chain here as their stages are built; previews
    // and thumbnails skip them.
    gpu::launch2D(stream, width, height, k_outModule{width, height, work, source, destination, settings, p->roi});
}

// The entry and its clearance stay, so the device's next buffersInitialization allocates again.
void releaseDevicePipeline(int32_t device) {
    std::lock_guard<std::mutex> lock(pipelineMutex);
    if (CudaPipeline* p = pipelineOf(device)) releaseBuffers(*p);
}

// Clearing the map destroys every pipeline and, through its unique_ptr members, all the GPU images
// and filters it holds.
void destroyDevicePipelines() {
    std::lock_guard<std::mutex> lock(pipelineMutex);
    pipelineRegistry.clear();
}

} // namespace PAVO
