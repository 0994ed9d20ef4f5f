#pragma once
// One device pipeline per GPU device: the frame's shared images and the
// modules' render stages, kept between renders, resized or retuned when the
// frame or the settings change, and the runner that launches a frame's stages
// on the host's stream.

#include "common/GPU/Device.h"
#include "engine/TessalineModulesSettings.h"

#include <cstdint>

namespace PAVO {

/// Frames wider or taller than this pass through unchanged.
inline constexpr int kMaxFrameSize = 16384;

/// GPU memory a width × height render may need: a fixed 32 MiB, and per pixel
/// the frame's shared images, every stage's images and filters and a margin.
double vramEstimate(int width, int height);

/// Creates the stream device's pipeline if it has none (the first one of the
/// process writes the device report).
void createDevicePipeline(gpu::Stream stream);

/// Lets the stream device's pipeline hold buffers: always on an ordinary host,
/// on a FilmLight host once its grant covers `requiredBytes`.
void initializationClearance(gpu::Stream stream, double requiredBytes);

/// Allocates or updates the pipeline's images and filters for a W × H frame.
/// GPU memory exhaustion is reported to the user, frees the device's buffers
/// and throws OFX::Exception::Suite(kOfxStatErrMemory); any other failure frees
/// them and throws OFX::Exception::Suite(kOfxStatFailed).
void buffersInitialization(gpu::Stream stream, int width, int height, const TessalineModulesSettings& settings);

/// Runs one frame from `source` to `destination` (packed W × H RGBA float
/// device buffers): the frame passes through when the pipeline holds no
/// buffers or the frame is too large.
void runFrame(gpu::Stream stream, int width, int height, const TessalineModulesSettings& settings, const float4* source,
              float4* destination);

/// Frees the images and filters of a device's pipeline; its clearance stays, so
/// the next render allocates them again.
void releaseDevicePipeline(int32_t device);

/// Forgets every pipeline (at unload, and between tests).
void destroyDevicePipelines();

} // namespace PAVO
