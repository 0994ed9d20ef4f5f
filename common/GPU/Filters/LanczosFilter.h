#pragma once
// Lanczos-3 resampling of a four-channel image in place, with one intermediate
// image borrowed from the filter pool and a weight table per axis.

#include "common/GPU/Filters/SpatialFilterPool.h"

#include <memory>

namespace PAVO {

class LanczosFilter {
public:
    /// GPU memory per image pixel: the intermediate image it borrows (the
    /// weight tables are one row and column).
    static constexpr double kBytesPerPixel = 4 * sizeof(float);
    /// The strongest reduction: its kernel already reaches 3072 source pixels
    /// on either side.
    static constexpr float kMinScale = 1.f / 1024;

    /// Acquires a buffer set without reduced images for (width, height, four
    /// channels) and allocates the weight tables; `channels` must be 4 and the
    /// scale valid (std::invalid_argument otherwise). An empty set from the
    /// pool logs "Failed to acquire Lanczos buffer set" and throws
    /// std::runtime_error with that text; GPU memory exhaustion throws
    /// CudaMemoryException.
    LanczosFilter(int device, ISpatialFilterPool& pool, int width, int height, float2 scale, int channels);
    LanczosFilter(const LanczosFilter&) = delete;
    LanczosFilter& operator=(const LanczosFilter&) = delete;

    /// Output pixels per source pixel on each axis: above 1 enlarges, below 1
    /// reduces (with a kernel widened by 1 / scale). Both must be finite and at
    /// least kMinScale (std::invalid_argument). Reallocates the weight tables
    /// (CudaMemoryException when GPU memory is exhausted). On an exception the
    /// filter is unchanged.
    void setScale(float2 scale);
    /// Works at a new size from now on: acquires the new size's set and weight
    /// tables (failures as at construction, the filter then unchanged) and marks
    /// the pool dirty when a set was held before.
    void resize(ISpatialFilterPool& pool, int width, int height);
    /// Drops the filter's set and marks `pool` dirty. apply needs a resize first.
    void giveBack(ISpatialFilterPool& pool);

    /// Resamples `image` (width × height, four channels) in place on `stream`:
    /// output (x, y) is the normalised Lanczos-3 sum around the source position
    /// ((x + 0.5) / scale.x − 0.5, (y + 0.5) / scale.y − 0.5), with sources
    /// beyond the border repeating the edge. Every pixel is written. Throws
    /// std::invalid_argument on a size or format mismatch and std::logic_error
    /// when the set was given back.
    void apply(gpu::Stream stream, const TexSurf& image) const;

    int device() const { return device_; }
    int width() const { return width_; }
    int height() const { return height_; }
    float2 scale() const { return scale_; }

private:
    /// The pool's set for (width, height, F4); an empty one is logged and thrown.
    static SpatialBufferSetHandle acquireSet(ISpatialFilterPool& pool, int width, int height);
    /// A taps × positions table for one axis at `scale`.
    std::unique_ptr<TexSurf> weightTable(float scale, int positions) const;

    int device_;
    int width_;
    int height_;
    float2 scale_ = make_float2(1.f, 1.f);
    SpatialBufferSetHandle set_;
    // Row x of columnWeights_ holds the normalised tap weights of output column
    // x; row y of rowWeights_ those of output row y.
    std::unique_ptr<TexSurf> columnWeights_;
    std::unique_ptr<TexSurf> rowWeights_;
};

} // namespace PAVO
