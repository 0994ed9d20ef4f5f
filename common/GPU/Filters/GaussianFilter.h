#pragma once
// One Gaussian blur stage of a device pipeline: its radius, its working level
// and the shared intermediate images it borrows from the filter pool.

#include "common/GPU/Filters/GaussianKernels.h"
#include "common/GPU/Filters/SpatialFilterPool.h"

namespace PAVO {

/// How a blur of standard deviation σ is run: σ ≥ 20 blurs a copy at 1/2
/// (σ < 40), 1/4 (σ < 80) or 1/8 of the size with σ' = σ / factor; smaller σ
/// blur at full size (factor 0). The radius is max(1, ⌈3σ'⌉).
struct GaussianPlan {
    int factor; ///< 0, 2, 4 or 8
    float effectiveSigma;
    GaussianTaps taps; ///< at the working level
};
/// The plan for σ; throws std::invalid_argument unless σ is positive and finite.
GaussianPlan planGaussian(float sigma);

class GaussianFilter {
public:
    /// Sets the radius and acquires a buffer set with reduced images for
    /// (width, height, channels: 1, 2, or 4 for any other count). An invalid σ
    /// throws std::invalid_argument; an empty set from the pool logs "Failed to
    /// acquire Gaussian buffer set" and throws std::runtime_error with that
    /// text; GPU memory exhaustion throws CudaMemoryException.
    GaussianFilter(int device, ISpatialFilterPool& pool, int width, int height, float sigma, int channels);
    GaussianFilter(const GaussianFilter&) = delete;
    GaussianFilter& operator=(const GaussianFilter&) = delete;

    /// Retunes the blur to σ (planGaussian; an invalid σ throws and changes
    /// nothing). Nothing is uploaded: the passes compute their weights.
    void setRadius(float sigma);
    /// Works at a new size from now on: acquires the new size's set (failures
    /// as at construction, the filter then unchanged), marks the pool dirty when
    /// a set was held before, and keeps σ.
    void resize(ISpatialFilterPool& pool, int width, int height);
    /// Drops the filter's set and marks `pool` dirty, so that purgeIfDirty frees
    /// the set once no filter holds it. apply needs a resize first.
    void giveBack(ISpatialFilterPool& pool);

    /// Blurs `source` into `destination` on `stream`; both width × height with
    /// the filter's channel count, and they may be the same image (in place).
    /// Every destination pixel is written. Throws std::invalid_argument on a
    /// size or channel mismatch and std::logic_error when the set was given back.
    void apply(gpu::Stream stream, const TexSurf& source, const TexSurf& destination) const;
    /// Blurs `image` in place.
    void apply(gpu::Stream stream, const TexSurf& image) const { apply(stream, image, image); }
    /// The blur of apply with the steps next to it fused in: blurs what `read`
    /// gives (a TexelRead, or a module's read that applies its per-pixel step)
    /// and hands every result to `write` once (a PixelWrite, or a module's write
    /// that takes its next step), both of the filter's size; T is float, float2
    /// or float4 to match the channels. Defined in GaussianFilterApply.h, for
    /// sources that launch kernels. Throws as apply does.
    template <class T, class Read, class Write>
    void applyFused(gpu::Stream stream, const Read& read, const Write& write) const;

    int device() const { return device_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    float sigma() const { return sigma_; }
    const GaussianPlan& plan() const { return plan_; }

private:
    /// The pool's set with reduced images for (width, height, the filter's
    /// format); an empty one is logged and thrown.
    SpatialBufferSetHandle acquireSet(ISpatialFilterPool& pool, int width, int height) const;
    /// Throws std::invalid_argument unless a read or write is the filter's size.
    void requireSize(const char* what, int width, int height) const;

    int device_;
    int width_;
    int height_;
    int channels_;
    float sigma_ = 0.f;
    GaussianPlan plan_{};
    SpatialBufferSetHandle set_;
};

} // namespace PAVO
