/*
 * Wraps clip descriptors, fetched clip images and the pixel arithmetic over them. Clip::fetchImage
 * asks the host for an image at a time and hands it to an Image, which reads the image properties
 * once in its constructor and gives the image back to the host when destroyed.
 */
#include "ofxsupport/Clips.h"

#include "ofxsupport/Exceptions.h"
#include "ofxsupport/Host.h"

namespace OFX {

// Writing at the index equal to the current dimension appends, so with two components listed the
// new one lands at index 2.
void ClipDescriptor::addSupportedComponent(const std::string& component) const {
    props_.setString(kOfxImageEffectPropSupportedComponents, component,
                     props_.getDimension(kOfxImageEffectPropSupportedComponents));
}

Image::Image(OfxPropertySetHandle handle) : props_(handle) {
    data_ = props_.getPointer(kOfxImagePropData);
    for (int i = 0; i < 4; ++i) (&bounds_.x1)[i] = props_.getInt(kOfxImagePropBounds, i);
    rowBytes_ = props_.getInt(kOfxImagePropRowBytes);
    depth_ = props_.getString(kOfxImageEffectPropPixelDepth);
    components_ = props_.getString(kOfxImageEffectPropComponents);
}

Image::~Image() {
    if (const OfxImageEffectSuiteV1* suite = hostSuites().imageEffect) suite->clipReleaseImage(props_.handle());
}

void* Image::pixelAddress(int x, int y) const {
    // Pixels outside the bounds, or an image without data, give null.
    if (x < bounds_.x1 || x >= bounds_.x2 || y < bounds_.y1 || y >= bounds_.y2 || !data_) return nullptr;
    const int componentCount = components_ == kOfxImageComponentRGBA ? 4 : components_ == kOfxImageComponentRGB ? 3 : 1;
    const int bytesPerComponent = depth_ == kOfxBitDepthFloat ? 4 : depth_ == kOfxBitDepthByte ? 1 : 2;
    // Example: bounds starting at (10, 20), RGBA float and 4096 row bytes put pixel (12, 21) at
    // 1*4096 + 2*4*4 = 4128 bytes past the data; the arithmetic runs in ptrdiff_t rather than int.
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y - bounds_.y1) * rowBytes_ +
                                  static_cast<std::ptrdiff_t>(x - bounds_.x1) * componentCount * bytesPerComponent;
    return static_cast<char*>(data_) + offset;
}

std::unique_ptr<Image> Clip::fetchImage(double time) const {
    OfxPropertySetHandle image = nullptr;
    const OfxStatus status = hostSuites().imageEffect->clipGetImage(handle_, time, nullptr, &image);
    // A null image gives null whatever the status; kOfxStatFailed also gives null, while any other
    // failing status throws below.
    if (status == kOfxStatFailed || !image) return nullptr;
    Exception::throwSuiteStatus(status, "fetching an image");
    try {
        return std::make_unique<Image>(image);
    } catch (...) {
        hostSuites().imageEffect->clipReleaseImage(image);
        throw;
    }
}

} // namespace OFX
