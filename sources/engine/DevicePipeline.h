#pragma once
// One device pipeline per GPU device: the frame's shared images and the
// modules' render stages, kept between renders, resized or retuned when the
// frame or the settings change, and the runner that launches a frame's stages
// on the host's stream.

#include "common/GPU/DeviceWork.h"
#include "common/GPU/GpuErrors.h"
#include "common/GPU/Kernel/Device.h"
#include "engine/TessalineModulesSettings.h"

#include <cstdint>

namespace PAVO {

/// Frames wider or taller than this pass through unchanged.
inline constexpr int kMaxFrameSize = 16384;

/// GPU memory a width × height render may need: a fixed 32 MiB, and per pixel
/// the frame's shared images, every stage's images and filters and a margin.
double vramEstimate(int width, int height);

/// Whether this build's kernels run on the machine's GPUs: the driver runs
/// this build's runtime and a device is of a generation the build carries code
/// for. One log line names what cannot run them; with no GPU that can, hosts
/// are offered no CUDA path and frames render through the CPU renderer.
bool checkGpuSupport();

/// Creates the stream device's pipeline if it has none (the first one of the
/// process writes the device report).
void createDevicePipeline(gpu::Stream stream);

/// Lets the stream device's pipeline hold buffers: always on an ordinary host,
/// on a FilmLight host once its grant covers `requiredBytes`.
void initializationClearance(gpu::Stream stream, double requiredBytes);

/// One render on the stream's device, from its first GPU call to its last:
/// the device is the thread's current one meanwhile (the caller's is restored
/// afterwards); the render's work follows the device's previous render, on
/// whatever stream that was queued, without the host waiting; what the render
/// releases is freed once its work is done. A render without a stream (null)
/// has finished its work when it ends, as OpenFX asks of such renders.
class DeviceRender {
public:
    /// Throws CudaMemoryException when the stream's device cannot be found or
    /// the stream cannot be ordered after the previous render.
    explicit DeviceRender(gpu::Stream stream);
    /// A render that did not finish (it failed) closes its work here; one
    /// without a stream still waits for it, only logging what the wait meets.
    ~DeviceRender();
    DeviceRender(const DeviceRender&) = delete;
    DeviceRender& operator=(const DeviceRender&) = delete;

    /// Closes the render's work; a render without a stream waits for it, so
    /// that a kernel that faulted fails this render: throws CudaMemoryException
    /// with the fault's error.
    void finish();

    int device() const { return device_; }

private:
    gpu::Stream stream_;
    int device_;
    gpu::DeviceScope onDevice_;
    bool finished_ = false;
};

// The two steps of a frame, inside a DeviceRender on the same stream. A GPU
// failure (memory exhausted, a launch or runtime call failing) is reported to
// the user with the message of its error code, frees the device's buffers (the
// next render makes them again) and throws OFX::Exception::Suite with
// kOfxStatErrMemory when memory ran out, kOfxStatFailed otherwise.

/// Reports a GPU failure on `device` to the user (the log and a message box
/// with the message of its error code), notes a sticky one (GpuLoss.h) and
/// fails the render: throws OFX::Exception::Suite with kOfxStatErrMemory when
/// memory ran out, kOfxStatFailed otherwise.
[[noreturn]] void failRender(const CudaMemoryException& e, int device);

/// Allocates or updates the pipeline's images and filters for a W × H frame.
void buffersInitialization(gpu::Stream stream, int width, int height, const TessalineModulesSettings& settings);

/// Runs one frame from `source` to `destination` (packed W × H RGBA float
/// device buffers): the frame passes through when the pipeline holds no
/// buffers or the frame is too large.
void runFrame(gpu::Stream stream, int width, int height, const TessalineModulesSettings& settings, const float4* source,
              float4* destination);

/// Frees the images and filters of a device's pipeline once the work queued on
/// them is done (waiting for it); its clearance stays, so the next render
/// allocates them again.
void releaseDevicePipeline(int32_t device);

/// Forgets every pipeline, once the work queued on it is done (at unload, and
/// between tests).
void destroyDevicePipelines();

} // namespace PAVO
