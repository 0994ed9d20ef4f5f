#include "common/GPU/Filters/GaussianFilter.h"

#include "common/GPU/Filters/GaussianFilterApply.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace PAVO {

namespace {

int radiusFor(float sigma) { return std::max(1, static_cast<int>(std::ceil(3.f * sigma))); }

} // namespace

GaussianPlan planGaussian(float sigma) {
    if (!(sigma > 0.f) || !std::isfinite(sigma))
        throw std::invalid_argument("Gaussian sigma must be positive and finite, not " + std::to_string(sigma));
    GaussianPlan plan{0, sigma, {}};
    if (sigma >= 20.f) {
        plan.factor = sigma < 40.f ? 2 : (sigma < 80.f ? 4 : 8);
        plan.effectiveSigma = sigma * (plan.factor == 2 ? 0.5f : (plan.factor == 4 ? 0.25f : 0.125f));
    }
    const int radius = radiusFor(plan.effectiveSigma);
    plan.taps = {plan.effectiveSigma, radius, radius / kGaussianTile};
    return plan;
}

GaussianFilter::GaussianFilter(int device, ISpatialFilterPool& pool, int width, int height, float sigma, int channels)
    : device_(device), width_(width), height_(height), channels_(channelCount(channelFormatFor(channels))) {
    setRadius(sigma);
    set_ = acquireSet(pool, width, height);
}

void GaussianFilter::setRadius(float sigma) {
    plan_ = planGaussian(sigma);
    sigma_ = sigma;
}

void GaussianFilter::resize(ISpatialFilterPool& pool, int width, int height) {
    SpatialBufferSetHandle set = acquireSet(pool, width, height);
    if (set_) pool.markDirty();
    set_ = std::move(set);
    width_ = width;
    height_ = height;
}

void GaussianFilter::giveBack(ISpatialFilterPool& pool) {
    set_.reset();
    pool.markDirty();
}

SpatialBufferSetHandle GaussianFilter::acquireSet(ISpatialFilterPool& pool, int width, int height) const {
    return acquireForFilter(pool, {width, height, channelFormatFor(channels_)}, true,
                            "Failed to acquire Gaussian buffer set");
}

void GaussianFilter::apply(gpu::Stream stream, const TexSurf& source, const TexSurf& destination) const {
    for (const TexSurf* image : {&source, &destination})
        if (image->width() != width_ || image->height() != height_ ||
            channelFormatFor(image->channels()) != channelFormatFor(channels_))
            throw std::invalid_argument("GaussianFilter::apply: a " + std::to_string(image->width()) + "x" +
                                        std::to_string(image->height()) + " image of " +
                                        std::to_string(image->channels()) + " channels for a filter of " +
                                        BufferSetKey{width_, height_, channelFormatFor(channels_)}.description());
    const auto blur = [&]<class T>() {
        applyFused<T>(stream, TexelRead<T>{source.texture<T>()}, PixelWrite<T>{destination.surface<T>()});
    };
    if (channels_ == 1)
        blur.template operator()<float>();
    else if (channels_ == 2)
        blur.template operator()<float2>();
    else
        blur.template operator()<float4>();
}

void GaussianFilter::requireSize(const char* what, int width, int height) const {
    if (width != width_ || height != height_)
        throw std::invalid_argument(std::string("GaussianFilter::apply: a ") + what + " of " + std::to_string(width) +
                                    "x" + std::to_string(height) + " for a filter of " +
                                    BufferSetKey{width_, height_, channelFormatFor(channels_)}.description());
}

} // namespace PAVO
