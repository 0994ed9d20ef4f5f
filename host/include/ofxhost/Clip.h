#pragma once

#include "ofxhost/ImageBuffer.h"
#include "ofxhost/PropertySet.h"

#include <ofx/ofxImageEffect.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ofxhost {

class Instance;

/// The integer clip property by which a host marks the source of a thumbnail render.
inline constexpr const char* kClipPropThumbnail = "kOfxImageClipPropThumbnail";

/// A clip: a descriptor defined at describe-in-context, or a clip of an instance,
/// which holds the image it delivers and lends image property sets to the plug-in.
class Clip {
public:
    /// A descriptor with the host's default properties.
    explicit Clip(std::string name);
    /// An instance clip: the descriptor's properties plus the format and
    /// connection of its images (RGBA float, not connected until an image is attached).
    Clip(const Clip& descriptor, Instance& instance);
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    ~Clip();

    const std::string& name() const { return name_; }
    PropertySet& properties() { return properties_; }
    const PropertySet& properties() const { return properties_; }
    /// The owning instance; null for a descriptor.
    Instance* instance() const { return instance_; }

    /// Sets the format of the clip's images and the properties that report it.
    void setFormat(PixelFormat format);
    const PixelFormat& format() const { return format_; }
    /// Hands the clip its image; the clip takes the image's format and becomes connected.
    void attach(ImageBuffer image);
    /// Takes the attached image out of the clip, which then has none; nothing when none is attached.
    std::optional<ImageBuffer> detach();
    /// The attached image, or null.
    ImageBuffer* image() { return image_ ? &*image_ : nullptr; }
    const ImageBuffer* image() const { return image_ ? &*image_ : nullptr; }

    /// An image property set for the attached image, owned by the clip until
    /// returned; null when no image is attached.
    PropertySet* lendImage(OfxPointD renderScale);
    /// Takes back a lent image property set; false if this clip did not lend it.
    bool returnImage(PropertySet* image);
    /// Number of lent image property sets not yet returned.
    std::size_t lentImages() const;
    /// Takes back every lent image property set.
    void reclaimImages();

    OfxImageClipHandle handle() { return reinterpret_cast<OfxImageClipHandle>(this); }
    static Clip* fromHandle(OfxImageClipHandle handle);

private:
    static constexpr std::uint32_t kMagic = 0x434c4950;
    std::uint32_t magic_ = kMagic;
    std::string name_;
    PropertySet properties_;
    Instance* instance_ = nullptr;
    PixelFormat format_;
    std::optional<ImageBuffer> image_;
    mutable std::mutex imagesMutex_;
    std::vector<std::unique_ptr<PropertySet>> lent_;
};

} // namespace ofxhost
