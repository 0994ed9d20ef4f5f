#include "common/GPU/Filters/LanczosFilter.h"

#include "common/GPU/Filters/LanczosPasses.h"
#include "common/GPU/Launch.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace PAVO {

LanczosFilter::LanczosFilter(int device, ISpatialFilterPool& pool, int width, int height, float2 scale, int channels)
    : device_(device), width_(width), height_(height) {
    if (channels != 4)
        throw std::invalid_argument("LanczosFilter: four channels only, not " + std::to_string(channels));
    set_ = acquireSet(pool, width, height);
    setScale(scale);
}

void LanczosFilter::setScale(float2 scale) {
    for (const float s : {scale.x, scale.y})
        if (!(s >= kMinScale) || !std::isfinite(s))
            throw std::invalid_argument("Lanczos scale must be finite and at least 1/1024, not " + std::to_string(s));
    // The weights are written at every apply: a table is made anew only for a
    // new tap count. Everything new is made before anything changes, so that a
    // failure leaves the filter as it was.
    const auto needsTable = [](const std::unique_ptr<TexSurf>& table, float s) {
        return !table || table->width() != lanczosAxis(s).taps();
    };
    auto columns = needsTable(columnWeights_, scale.x) ? weightTable(scale.x, width_) : nullptr;
    auto rows = needsTable(rowWeights_, scale.y) ? weightTable(scale.y, height_) : nullptr;
    scale_ = scale;
    if (columns) columnWeights_ = std::move(columns);
    if (rows) rowWeights_ = std::move(rows);
}

void LanczosFilter::resize(ISpatialFilterPool& pool, int width, int height) {
    auto set = acquireSet(pool, width, height);
    auto columns = weightTable(scale_.x, width), rows = weightTable(scale_.y, height);
    if (set_) pool.markDirty();
    set_ = std::move(set);
    width_ = width;
    height_ = height;
    columnWeights_ = std::move(columns);
    rowWeights_ = std::move(rows);
}

void LanczosFilter::giveBack(ISpatialFilterPool& pool) {
    set_.reset();
    pool.markDirty();
}

SpatialBufferSetHandle LanczosFilter::acquireSet(ISpatialFilterPool& pool, int width, int height) {
    return acquireForFilter(pool, {width, height, ChannelFormat::F4}, false, "Failed to acquire Lanczos buffer set");
}

std::unique_ptr<TexSurf> LanczosFilter::weightTable(float scale, int positions) const {
    return std::make_unique<TexSurf>(device_, lanczosAxis(scale).taps(), positions, 1);
}

void LanczosFilter::apply(gpu::Stream stream, const TexSurf& image) const {
    if (!set_) throw std::logic_error("LanczosFilter::apply: the buffer set was given back");
    if (image.width() != width_ || image.height() != height_ || channelFormatFor(image.channels()) != ChannelFormat::F4)
        throw std::invalid_argument("LanczosFilter::apply: a " + std::to_string(image.width()) + "x" +
                                    std::to_string(image.height()) + " image of " + std::to_string(image.channels()) +
                                    " channels for a four-channel filter of " + std::to_string(width_) + "x" +
                                    std::to_string(height_));
    const LanczosAxis across = lanczosAxis(scale_.x), down = lanczosAxis(scale_.y);
    gpu::launch2D(stream, 1, width_, k_lanczosWeights{columnWeights_->surface<float>(), across});
    gpu::launch2D(stream, 1, height_, k_lanczosWeights{rowWeights_->surface<float>(), down});
    // Rows first into the set's image, then columns back into the image.
    runLanczosPasses(stream, image, *set_->mainImage(), {across, *columnWeights_}, {down, *rowWeights_});
}

} // namespace PAVO
