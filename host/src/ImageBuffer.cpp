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

ImageBuffer::ImageBuffer(int width, int height, PixelFormat format, ImageLayout layout)
    : width_(width), height_(height), format_(std::move(format)), layout_(layout) {
    if (width <= 0 || height <= 0)
        throw HostError("image size " + std::to_string(width) + "x" + std::to_string(height) + " is empty");
    isFloat_ = format_.depth == kOfxBitDepthFloat;
    bytesPerPixel_ = format_.bytesPerPixel();
    rowBytes_ = static_cast<std::size_t>(width) * bytesPerPixel_ + layout.rowPadding;
    bytes_.resize(rowBytes_ * static_cast<std::size_t>(height));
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
    return reinterpret_cast<const float*>(bytes_.data() + offset);
}

} // namespace ofxhost
