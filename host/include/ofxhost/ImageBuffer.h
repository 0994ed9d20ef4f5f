#pragma once

#include <ofx/ofxImageEffect.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ofxhost {

/// The pixel components and depth of a clip's images, as OpenFX names them.
struct PixelFormat {
    std::string components = kOfxImageComponentRGBA;
    std::string depth = kOfxBitDepthFloat;

    /// Components per pixel (RGBA 4, RGB 3, Alpha 1); throws HostError for other names.
    int componentCount() const;
    /// Bytes per component (byte 1, short and half 2, float 4); throws HostError for other names.
    int bytesPerComponent() const;
    std::size_t bytesPerPixel() const;
    bool operator==(const PixelFormat&) const = default;
};

/// The bytes of a width × height image of `bytesPerPixel`, counted in 64 bits;
/// nothing when the count does not fit.
std::optional<std::size_t> imageBytes(int width, int height, std::size_t bytesPerPixel);

/// Where an image lies and how its rows are laid out.
struct ImageLayout {
    /// The coordinates of its first pixel: the image's bounds are origin to
    /// origin + size.
    OfxPointI origin{0, 0};
    /// Bytes after the pixels of each row.
    std::size_t rowPadding = 0;
    /// Bytes in front of the first pixel in the image's memory: with one that is
    /// not a multiple of 16, pixels that a GPU could not read as float4.
    std::size_t dataOffset = 0;
};

/// An image in host memory, bottom row first as OpenFX counts them (row y
/// starts at y × rowBytes), zero-filled when made: rows packed without padding
/// at the origin unless a layout says otherwise.
class ImageBuffer {
public:
    /// Throws HostError for a side that is not positive or a byte count that
    /// does not fit in 64 bits; std::bad_alloc when the memory is not there.
    ImageBuffer(int width, int height, PixelFormat format = {}, ImageLayout layout = {});

    int width() const { return width_; }
    int height() const { return height_; }
    const PixelFormat& format() const { return format_; }
    const ImageLayout& layout() const { return layout_; }
    /// The image's bounds in OpenFX coordinates.
    OfxRectI bounds() const;
    std::size_t rowBytes() const { return rowBytes_; }
    std::byte* data() { return bytes_.data() + layout_.dataOffset; }
    const std::byte* data() const { return bytes_.data() + layout_.dataOffset; }

    /// The first component of pixel (x, y) of a float image, counted from its
    /// first pixel whatever its origin; throws HostError for another depth or a
    /// pixel outside the image.
    float* pixel(int x, int y);
    const float* pixel(int x, int y) const;

private:
    int width_;
    int height_;
    PixelFormat format_;
    ImageLayout layout_;
    // Worked out once: pixel() is called for every pixel of whole frames.
    bool isFloat_;
    std::size_t bytesPerPixel_;
    std::size_t rowBytes_;
    std::vector<std::byte> bytes_;
};

} // namespace ofxhost
