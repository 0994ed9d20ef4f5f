#include "common/GPU/Filters/GaussianFilter.h"

#include "common/GPU/Filters/GaussianPasses.h"
#include "common/GPU/Launch.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace PAVO {

namespace {

int radiusFor(float sigma) { return std::max(1, static_cast<int>(std::ceil(3.f * sigma))); }

/// Reduced images 0..2 of a set hold levels 1/2, 1/4, 1/8; 3..5 the pass
/// intermediates of the same levels.
int levelOf(int factor) { return factor == 2 ? 0 : (factor == 4 ? 1 : 2); }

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
    if (!set_) throw std::logic_error("GaussianFilter::apply: the buffer set was given back");
    for (const TexSurf* image : {&source, &destination})
        if (image->width() != width_ || image->height() != height_ ||
            channelFormatFor(image->channels()) != channelFormatFor(channels_))
            throw std::invalid_argument("GaussianFilter::apply: a " + std::to_string(image->width()) + "x" +
                                        std::to_string(image->height()) + " image of " +
                                        std::to_string(image->channels()) + " channels for a filter of " +
                                        BufferSetKey{width_, height_, channelFormatFor(channels_)}.description());
    if (channels_ == 1)
        run<float>(stream, source, destination);
    else if (channels_ == 2)
        run<float2>(stream, source, destination);
    else
        run<float4>(stream, source, destination);
}

template <class T>
void GaussianFilter::run(gpu::Stream stream, const TexSurf& source, const TexSurf& destination) const {
    if (plan_.factor == 0) {
        runGaussianPasses(stream, source, *set_->mainImage(), destination, plan_.taps);
        return;
    }
    const int level = levelOf(plan_.factor);
    const auto reduced = [&](int index) -> const TexSurf& { return *set_->downsampleImage(index); };
    const auto down = [&](const TexSurf& from, const TexSurf& to) {
        gpu::launch2D(stream, to.width(), to.height(), k_halfResDown<T>{from.texture<T>(), to.surface<T>()});
    };
    const auto up = [&](const TexSurf& from, const TexSurf& to) {
        gpu::launch2D(stream, from.width(), from.height(), k_halfResUp<T>{from.texture<T>(), to.surface<T>()});
    };

    down(source, reduced(0));
    for (int i = 1; i <= level; ++i) down(reduced(i - 1), reduced(i));
    runGaussianPasses(stream, reduced(level), reduced(level + 3), reduced(level), plan_.taps);
    for (int i = level; i >= 1; --i) up(reduced(i), reduced(i - 1));
    up(reduced(0), destination);
}

void sobelEdges(gpu::Stream stream, const TexSurf& source, const TexSurf& destination, float4 weights) {
    const int width = source.width(), height = source.height();
    const auto texture = source.texture<float4>();
    const auto inside = source.surface<float4>();
    const auto edges = destination.surface<float>();
    const auto border = [&](int x, int y, int w, int h) {
        gpu::launch2D(stream, w, h, k_sobelFilter<true>{texture, inside, edges, weights, x, y});
    };
    if (width < 3 || height < 3) {
        border(0, 0, width, height);
        return;
    }
    gpu::launch2D(stream, width - 2, height - 2, k_sobelFilter<false>{texture, inside, edges, weights, 1, 1});
    border(0, 0, width, 1);
    border(0, height - 1, width, 1);
    border(0, 1, 1, height - 2);
    border(width - 1, 1, 1, height - 2);
}

} // namespace PAVO
