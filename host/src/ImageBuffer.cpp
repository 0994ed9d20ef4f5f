#include "ofxhost/ImageBuffer.h"

#include "ofxhost/HostError.h"

namespace ofxhost {

int PixelFormat::componentCount() const {
    if (components == kOfxImageComponentRGBA) return 4;
    if (components == kOfxImageComponentRGB) return 3;
    if (components == kOfxImageComponentAlpha) return 1;
    throw HostError("unsupported pixel components " + components);
}

int PixelFormat::bytesPerComponent() const {
    if (depth == kOfxBitDepthFloat) return 4;
    if (depth == kOfxBitDepthHalf || depth == kOfxBitDepthShort) return 2;
    if (depth == kOfxBitDepthByte) return 1;
    throw HostError("unsupported pixel depth " + depth);
}

std::size_t PixelFormat::bytesPerPixel() const {
    return static_cast<std::size_t>(componentCount()) * static_cast<std::size_t>(bytesPerComponent());
}

std::optional<std::size_t> imageBytes(int width, int height, std::size_t bytesPerPixel) {
    std::size_t row = 0, total = 0;
    if (width < 0 || height < 0 || __builtin_mul_overflow(static_cast<std::size_t>(width), bytesPerPixel, &row) ||
        __builtin_mul_overflow(row, static_cast<std::size_t>(height), &total))
        return std::nullopt;
    return total;
}

ImageBuffer::ImageBuffer(int width, int height, PixelFormat format, ImageLayout layout)
    : width_(width), height_(height), format_(std::move(format)), layout_(layout) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width <= 0 || height <= 0) throw HostError("image size " + size + " is empty");
    isFloat_ = format_.depth == kOfxBitDepthFloat;
    bytesPerPixel_ = format_.bytesPerPixel();
    // Rows with their padding, counted in 64 bits.
    std::size_t paddedRow = 0;
    const std::optional<std::size_t> row = imageBytes(width, 1, bytesPerPixel_);
    const std::optional<std::size_t> bytes = row && !__builtin_add_overflow(*row, layout.rowPadding, &paddedRow)
                                                 ? imageBytes(1, height, paddedRow)
                                                 : std::nullopt;
    if (!bytes) throw HostError("image size " + size + " needs more bytes than 64 bits can count");
    rowBytes_ = paddedRow;
    bytes_.resize(*bytes + layout.dataOffset);
}

OfxRectI ImageBuffer::bounds() const {
    return {layout_.origin.x, layout_.origin.y, layout_.origin.x + width_, layout_.origin.y + height_};
}

float* ImageBuffer::pixel(int x, int y) {
    return const_cast<float*>(static_cast<const ImageBuffer*>(this)->pixel(x, y));
}

const float* ImageBuffer::pixel(int x, int y) const {
    if (!isFloat_) throw HostError("pixel access needs a float image");
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        throw HostError("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the image");
    const std::size_t offset = static_cast<std::size_t>(y) * rowBytes_ + static_cast<std::size_t>(x) * bytesPerPixel_;
    return reinterpret_cast<const float*>(data() + offset);
}

} // namespace ofxhost
