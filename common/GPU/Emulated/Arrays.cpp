// CUDA arrays of the emulated device with their texture and surface objects:
// fresh arrays hold NaN; textures read as their descriptor says (coordinates
// normalised or not, point or linear filtering with CUDA's 8-bit weights, the
// address modes); surfaces take x in bytes and fault outside the array or at
// a misaligned x. Every access of a grid is tracked per element: a texture
// read of an element the same grid wrote (a GPU's texture cache may still hold
// the old value) and an element one block writes and another reads or writes
// (blocks run in no order on a GPU) are faults of the launch.

#include "common/GPU/Emulated/Execution.h"

#include "common/GPU/Hosted/DeviceMemory.h"
#include "common/GPU/Hosted/DeviceState.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

struct cudaArray {
    int width, height;
    size_t elementBytes;
    std::vector<unsigned char> data;
    /// Per element: the last launch and block that wrote it, and that read it
    /// through its surface (kSeveralBlocks: more than one block).
    struct Access {
        uint64_t writeLaunch = 0, readLaunch = 0;
        uint32_t writeBlock = 0, readBlock = 0;
    };
    std::vector<Access> accesses;
};

namespace PAVO::cuda_emulation {

namespace {

constexpr uint32_t kSeveralBlocks = UINT32_MAX;
/// The largest array side, as the CPU runtime's (kMaxImageExtent).
constexpr size_t kMaxExtent = 32768;

struct TextureObject {
    cudaArray* array;
    cudaTextureDesc sampling;
};

TextureObject* textureOf(cudaTextureObject_t handle) { return reinterpret_cast<TextureObject*>(handle); }
cudaArray* surfaceOf(cudaSurfaceObject_t handle) { return reinterpret_cast<cudaArray*>(handle); }

/// printf-style text of a fault.
template <class... Values>
std::string text(const char* format, Values... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

/// Element i along an axis of `size` elements under `mode`; -1 for a border.
int address(int i, int size, cudaTextureAddressMode mode, bool normalised) {
    if (i >= 0 && i < size) return i;
    // Wrap and mirror apply to normalised coordinates only; otherwise clamp.
    if (normalised && mode == cudaAddressModeWrap) return ((i % size) + size) % size;
    if (normalised && mode == cudaAddressModeMirror) {
        const int period = ((i % (2 * size)) + 2 * size) % (2 * size);
        return period < size ? period : 2 * size - 1 - period;
    }
    if (mode == cudaAddressModeBorder) return -1;
    return i < 0 ? 0 : size - 1;
}

/// Element (x, y) as the texture's address modes find it: null at a border.
const unsigned char* texel(const TextureObject& texture, int x, int y) {
    const cudaArray& a = *texture.array;
    const bool normalised = texture.sampling.normalizedCoords != 0;
    const int ax = address(x, a.width, texture.sampling.addressMode[0], normalised);
    const int ay = address(y, a.height, texture.sampling.addressMode[1], normalised);
    if (ax < 0 || ay < 0) return nullptr;
    const size_t index = static_cast<size_t>(ay) * a.width + ax;
    if (a.accesses[index].writeLaunch == running().launch)
        fault(cudaErrorLaunchFailure,
              text("texture read of element (%d, %d), which this launch wrote through a surface (a GPU may read the "
                   "old value)",
                   ax, ay));
    return a.data.data() + index * a.elementBytes;
}

/// Adds weight × element (x, y) (zero at a border) to the sum of `floats` floats.
void accumulate(const TextureObject& texture, int x, int y, float weight, float* sum, size_t floats) {
    const unsigned char* element = texel(texture, x, y);
    if (!element) return;
    float values[4];
    std::memcpy(values, element, floats * sizeof(float));
    for (size_t c = 0; c < floats; ++c) sum[c] += weight * values[c];
}

/// The surface element at byte x `xBytes` of row y, checked as the device does.
size_t surfaceElement(const cudaArray& a, int xBytes, int y, size_t bytes) {
    if (bytes != a.elementBytes || xBytes % static_cast<int>(bytes) != 0)
        fault(cudaErrorMisalignedAddress,
              text("surface access of %zu bytes at byte %d of an array of %zu-byte elements", bytes, xBytes,
                   a.elementBytes));
    const int x = xBytes / static_cast<int>(bytes);
    if (x < 0 || y < 0 || x >= a.width || y >= a.height)
        fault(cudaErrorIllegalAddress,
              text("surface access at (%d, %d) outside its %d x %d elements", x, y, a.width, a.height));
    return static_cast<size_t>(y) * a.width + x;
}

} // namespace

void fetchTexture(cudaTextureObject_t handle, float x, float y, void* value, size_t bytes) {
    const TextureObject& texture = *textureOf(handle);
    const cudaArray& a = *texture.array;
    if (bytes != a.elementBytes)
        fault(cudaErrorLaunchFailure, text("texture read of %zu bytes from %zu-byte elements", bytes, a.elementBytes));
    if (texture.sampling.normalizedCoords) {
        x *= static_cast<float>(a.width);
        y *= static_cast<float>(a.height);
    }
    float sum[4] = {0.f, 0.f, 0.f, 0.f};
    const size_t floats = bytes / sizeof(float);
    if (texture.sampling.filterMode == cudaFilterModePoint) {
        // The element as stored (a border reads zero).
        const unsigned char* element = texel(texture, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
        std::memcpy(value, element ? static_cast<const void*>(element) : sum, bytes);
        return;
    } else {
        // The weights are 9-bit fixed point with 8 bits of fraction.
        const float fx = x - 0.5f, fy = y - 0.5f;
        const float x0 = std::floor(fx), y0 = std::floor(fy);
        const float a1 = std::round((fx - x0) * 256.f) / 256.f, b1 = std::round((fy - y0) * 256.f) / 256.f;
        const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
        accumulate(texture, ix, iy, (1.f - a1) * (1.f - b1), sum, floats);
        accumulate(texture, ix + 1, iy, a1 * (1.f - b1), sum, floats);
        accumulate(texture, ix, iy + 1, (1.f - a1) * b1, sum, floats);
        accumulate(texture, ix + 1, iy + 1, a1 * b1, sum, floats);
    }
    std::memcpy(value, sum, bytes);
}

void readSurface(cudaSurfaceObject_t handle, int xBytes, int y, void* value, size_t bytes) {
    cudaArray& a = *surfaceOf(handle);
    const size_t index = surfaceElement(a, xBytes, y, bytes);
    cudaArray::Access& access = a.accesses[index];
    const Running& r = running();
    if (access.writeLaunch == r.launch && access.writeBlock != r.block)
        fault(cudaErrorLaunchFailure,
              text("surface read of element (%d, %d), which block %u of this launch wrote (blocks run in no order)",
                   xBytes / static_cast<int>(bytes), y, access.writeBlock));
    if (access.readLaunch != r.launch) {
        access.readLaunch = r.launch;
        access.readBlock = r.block;
    } else if (access.readBlock != r.block) {
        access.readBlock = kSeveralBlocks;
    }
    std::memcpy(value, a.data.data() + index * bytes, bytes);
}

void writeSurface(cudaSurfaceObject_t handle, int xBytes, int y, const void* value, size_t bytes) {
    cudaArray& a = *surfaceOf(handle);
    const size_t index = surfaceElement(a, xBytes, y, bytes);
    cudaArray::Access& access = a.accesses[index];
    const Running& r = running();
    const bool readByOther = access.readLaunch == r.launch && access.readBlock != r.block;
    const bool writtenByOther = access.writeLaunch == r.launch && access.writeBlock != r.block;
    if (readByOther || writtenByOther)
        fault(cudaErrorLaunchFailure,
              text("surface write of element (%d, %d), which another block of this launch %s (blocks run in no order)",
                   xBytes / static_cast<int>(bytes), y, readByOther ? "read" : "wrote"));
    access.writeLaunch = r.launch;
    access.writeBlock = r.block;
    std::memcpy(a.data.data() + index * bytes, value, bytes);
}

} // namespace PAVO::cuda_emulation

using namespace PAVO;

cudaChannelFormatDesc cudaCreateChannelDesc(int x, int y, int z, int w, cudaChannelFormatKind kind) {
    return {x, y, z, w, kind};
}

cudaError_t cudaMallocArray(cudaArray_t* array, const cudaChannelFormatDesc* format, size_t width, size_t height,
                            unsigned flags) {
    if (const int sticky = gpu::hosted::stickyError(); sticky != cudaSuccess)
        return static_cast<cudaError_t>(gpu::hosted::record(sticky));
    const size_t elementBytes = static_cast<size_t>(format->x + format->y + format->z + format->w) / 8;
    if (width < 1 || height < 1 || width > cuda_emulation::kMaxExtent || height > cuda_emulation::kMaxExtent ||
        format->f != cudaChannelFormatKindFloat || !(flags & cudaArraySurfaceLoadStore))
        return static_cast<cudaError_t>(gpu::hosted::record(cudaErrorInvalidValue));
    const size_t bytes = width * height * elementBytes;
    if (!gpu::hosted::reserve(bytes)) return static_cast<cudaError_t>(gpu::hosted::record(cudaErrorMemoryAllocation));
    auto* made = new cudaArray{static_cast<int>(width), static_cast<int>(height), elementBytes,
                               std::vector<unsigned char>(bytes), std::vector<cudaArray::Access>(width * height)};
    gpu::hosted::fillUnwritten(made->data.data(), bytes);
    *array = made;
    return cudaSuccess;
}

cudaError_t cudaFreeArray(cudaArray_t array) {
    if (!array) return cudaSuccess;
    gpu::hosted::release(array->data.size());
    delete array;
    return cudaSuccess;
}

cudaError_t cudaCreateTextureObject(cudaTextureObject_t* texture, const cudaResourceDesc* resource,
                                    const cudaTextureDesc* sampling, const void*) {
    if (resource->resType != cudaResourceTypeArray || !resource->res.array.array)
        return static_cast<cudaError_t>(gpu::hosted::record(cudaErrorInvalidValue));
    *texture =
        reinterpret_cast<cudaTextureObject_t>(new cuda_emulation::TextureObject{resource->res.array.array, *sampling});
    return cudaSuccess;
}

cudaError_t cudaDestroyTextureObject(cudaTextureObject_t texture) {
    delete cuda_emulation::textureOf(texture);
    return cudaSuccess;
}

cudaError_t cudaCreateSurfaceObject(cudaSurfaceObject_t* surface, const cudaResourceDesc* resource) {
    if (resource->resType != cudaResourceTypeArray || !resource->res.array.array)
        return static_cast<cudaError_t>(gpu::hosted::record(cudaErrorInvalidValue));
    *surface = reinterpret_cast<cudaSurfaceObject_t>(resource->res.array.array);
    return cudaSuccess;
}

cudaError_t cudaDestroySurfaceObject(cudaSurfaceObject_t) { return cudaSuccess; }
