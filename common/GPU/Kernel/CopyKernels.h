#pragma once
// The copy kernels: a host buffer passed through, a surface cleared, and a
// texture copied to a surface.

#include "common/GPU/Kernel/Device.h"

namespace PAVO {

/// Copies a packed image into another of the same size.
struct k_write_BuffToBuff {
    gpu::PackedImage<const float4> source;
    gpu::PackedImage<float4> destination;

    TESSALINE_DEVICE void operator()(int x, int y) const { destination.write(x, y, source.read(x, y)); }
};

/// Writes transparent black everywhere.
struct k_clearSurface {
    gpu::Surface<float4> surface;

    TESSALINE_DEVICE void operator()(int x, int y) const { surface.write(x, y, make_float4(0.f, 0.f, 0.f, 0.f)); }
};

/// Writes the texture's texel (x, y) to the surface at (x, y).
struct k_write_TextureToSurface {
    gpu::Texture<float4> texture;
    gpu::Surface<float4> surface;

    TESSALINE_DEVICE void operator()(int x, int y) const { surface.write(x, y, texture.texel(x, y)); }
};

} // namespace PAVO
