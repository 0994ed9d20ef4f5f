#include "common/GPU/TexSurf.h"

// The parts of a GPU image that do not depend on the back end.

namespace PAVO {

size_t TexSurf::bytesFor(int width, int height, int channels) {
    const int stored = channels == 1 || channels == 2 ? channels : 4;
    return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(stored) * sizeof(float);
}

TexSurf::TexSurf(int device, int width, int height, int channels) { allocate(device, width, height, channels); }

TexSurf::~TexSurf() { free(); }

void TexSurf::remember(int device, int width, int height, int channels) {
    device_ = device;
    width_ = width;
    height_ = height;
    channels_ = channels;
}

} // namespace PAVO
