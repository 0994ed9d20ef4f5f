// The Lanczos passes on CUDA: one thread per output pixel of each pass.

#include "common/GPU/Filters/LanczosPasses.h"
#include "common/GPU/Launch.h"

namespace PAVO {

void runLanczosPasses(gpu::Stream stream, const TexSurf& image, const TexSurf& intermediate, const LanczosPass& across,
                      const LanczosPass& down) {
    const int width = image.width(), height = image.height();
    gpu::launch2D(stream, width, lanczosRowsRead(down.axis, height),
                  k_lanczosFilterH{image.texture<float4>(), intermediate.surface<float4>(),
                                   across.weights.texture<float>(), across.axis});
    gpu::launch2D(stream, width, height,
                  k_lanczosFilterV{intermediate.texture<float4>(), image.surface<float4>(),
                                   down.weights.texture<float>(), down.axis});
}

} // namespace PAVO
