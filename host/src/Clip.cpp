/*
 * Implements clips. The descriptor constructor defines the properties a plug-in may set while
 * describing, and the instance constructor copies those, adds per-instance values and derives
 * format properties through setFormat. attach stores an image and marks the clip connected.
 * lendImage wraps the stored pixels in a new PropertySet kept in lent_; returnImage, reclaimImages
 * and lentImages manage that list under imagesMutex_, so render threads can fetch and release
 * images at once. fromHandle accepts a handle only while magic_ holds kMagic, and the destructor
 * clears it.
 */
#include "ofxhost/Clip.h"

#include <algorithm>
#include <atomic>

namespace ofxhost {

namespace {

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;
using Doubles = std::vector<double>;

// Frame rate given to every instance clip, for both the mapped and unmapped properties.
constexpr double kFrameRate = 24.0;

// RGB carries no alpha, so it is reported as opaque; every other component type is reported as
// premultiplied.
const char* premultiplicationOf(const PixelFormat& format) {
    return format.components == kOfxImageComponentRGB ? kOfxImageOpaque : kOfxImagePreMultiplied;
}

// The atomic counter keeps identifiers distinct across threads within one process; the first
// image, for example, is "tessaline-render-image-1".
std::string nextImageIdentifier() {
    static std::atomic<unsigned long> counter{0};
    return "tessaline-render-image-" + std::to_string(++counter);
}

} // namespace

Clip::Clip(std::string name) : name_(std::move(name)), properties_(PropertySet::Openness::Closed) {
    auto& p = properties_;
    p.define(kOfxPropType, Strings{kOfxTypeClip}, 1);
    p.define(kOfxPropName, Strings{name_}, 1);
    p.define(kOfxPropLabel, Strings{name_}, 1);
    p.define(kOfxPropShortLabel, Strings{name_}, 1);
    p.define(kOfxPropLongLabel, Strings{name_}, 1);
    // Supported components has variable dimension and starts empty, so the plug-in appends entries
    // by setting the index one past the end.
    p.define(kOfxImageEffectPropSupportedComponents, Strings{});
    p.define(kOfxImageEffectPropTemporalClipAccess, Ints{0}, 1);
    p.define(kOfxImageClipPropOptional, Ints{0}, 1);
    p.define(kOfxImageClipPropFieldExtraction, Strings{kOfxImageFieldDoubled}, 1);
    p.define(kOfxImageClipPropIsMask, Ints{0}, 1);
    p.define(kOfxImageEffectPropSupportsTiles, Ints{1}, 1);
}

// The copy keeps everything the plug-in set on the descriptor, then gains the properties only an
// instance has.
Clip::Clip(const Clip& descriptor, Instance& instance)
    : name_(descriptor.name_), properties_(descriptor.properties_), instance_(&instance) {
    auto& p = properties_;
    p.define(kOfxImagePropPixelAspectRatio, Doubles{1.0}, 1);
    p.define(kOfxImageEffectPropFrameRate, Doubles{kFrameRate}, 1);
    p.define(kOfxImageEffectPropUnmappedFrameRate, Doubles{kFrameRate}, 1);
    p.define(kOfxImageEffectPropFrameRange, Doubles{0.0, 0.0}, 2);
    p.define(kOfxImageEffectPropUnmappedFrameRange, Doubles{0.0, 0.0}, 2);
    p.define(kOfxImageClipPropFieldOrder, Strings{kOfxImageFieldNone}, 1);
    p.define(kOfxImageClipPropContinuousSamples, Ints{0}, 1);
    // Only the output clip starts connected; an input becomes connected when attach gives it an
    // image.
    p.define(kOfxImageClipPropConnected, Ints{name_ == kOfxImageEffectOutputClipName ? 1 : 0}, 1);
    // The thumbnail property exists only on the simple source clip.
    if (name_ == kOfxImageEffectSimpleSourceClipName) p.define(kClipPropThumbnail, Ints{0}, 1);
    // Runs last so that the component, depth and premultiplication properties follow the default
    // PixelFormat.
    setFormat(PixelFormat{});
}

Clip::~Clip() { magic_ = 0; }

// Uses define rather than put, so both the default and the current values of the five format
// properties follow the new format.
void Clip::setFormat(PixelFormat format) {
    format_ = std::move(format);
    auto& p = properties_;
    p.define(kOfxImageEffectPropComponents, Strings{format_.components}, 1);
    p.define(kOfxImageEffectPropPixelDepth, Strings{format_.depth}, 1);
    p.define(kOfxImageClipPropUnmappedComponents, Strings{format_.components}, 1);
    p.define(kOfxImageClipPropUnmappedPixelDepth, Strings{format_.depth}, 1);
    p.define(kOfxImageEffectPropPreMultiplication, Strings{premultiplicationOf(format_)}, 1);
}

void Clip::attach(ImageBuffer image) {
    // The clip's properties take the image's format before the image is stored, so they match the
    // pixels that are later lent.
    setFormat(image.format());
    image_.emplace(std::move(image));
    properties_.put(kOfxImageClipPropConnected, Ints{1});
}

std::optional<ImageBuffer> Clip::detach() {
    // Moving out of an optional leaves it engaged, so the reset is needed for lendImage to see no
    // image and return null.
    std::optional<ImageBuffer> image = std::move(image_);
    image_.reset();
    return image;
}

// Returns null when no image is attached. The lent set holds a pointer into image_'s pixels rather
// than a copy, so the image must stay attached while lent.
PropertySet* Clip::lendImage(OfxPointD renderScale) {
    if (!image_) return nullptr;
    auto image = std::make_unique<PropertySet>();
    const OfxRectI b = image_->bounds();
    const Ints bounds{b.x1, b.y1, b.x2, b.y2};
    image->define(kOfxPropType, Strings{kOfxTypeImage}, 1);
    image->define(kOfxImageEffectPropPixelDepth, Strings{format_.depth}, 1);
    image->define(kOfxImageEffectPropComponents, Strings{format_.components}, 1);
    image->define(kOfxImageEffectPropPreMultiplication, Strings{premultiplicationOf(format_)}, 1);
    image->define(kOfxImageEffectPropRenderScale, Doubles{renderScale.x, renderScale.y}, 2);
    image->define(kOfxImagePropPixelAspectRatio, Doubles{1.0}, 1);
    image->define(kOfxImagePropData, std::vector<void*>{image_->data()}, 1);
    image->define(kOfxImagePropBounds, bounds, 4);
    image->define(kOfxImagePropRegionOfDefinition, bounds, 4);
    // Row bytes are narrowed to int, the type of the property.
    image->define(kOfxImagePropRowBytes, Ints{static_cast<int>(image_->rowBytes())}, 1);
    image->define(kOfxImagePropField, Strings{kOfxImageFieldNone}, 1);
    image->define(kOfxImagePropUniqueIdentifier, Strings{nextImageIdentifier()}, 1);
    // The lock covers lent_, the list shared with returnImage, lentImages and reclaimImages.
    std::lock_guard lock(imagesMutex_);
    lent_.push_back(std::move(image));
    return lent_.back().get();
}

// Returns false for a pointer this clip never lent or has already taken back, so a second release
// of the same image is reported rather than acted on.
bool Clip::returnImage(PropertySet* image) {
    std::lock_guard lock(imagesMutex_);
    const auto it = std::find_if(lent_.begin(), lent_.end(), [&](const auto& p) { return p.get() == image; });
    if (it == lent_.end()) return false;
    lent_.erase(it);
    return true;
}

std::size_t Clip::lentImages() const {
    std::lock_guard lock(imagesMutex_);
    return lent_.size();
}

// Destroys every lent set; any pointer handed out earlier no longer refers to a live set.
void Clip::reclaimImages() {
    std::lock_guard lock(imagesMutex_);
    lent_.clear();
}

// A null handle, or one whose magic does not match, gives null.
Clip* Clip::fromHandle(OfxImageClipHandle handle) {
    auto* clip = reinterpret_cast<Clip*>(handle);
    return clip != nullptr && clip->magic_ == kMagic ? clip : nullptr;
}

} // namespace ofxhost
