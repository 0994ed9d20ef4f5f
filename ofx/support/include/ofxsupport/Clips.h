#pragma once

#include "ofxsupport/PropertySet.h"

#include <ofx/ofxImageEffect.h>

#include <memory>
#include <string>

namespace OFX {

/// A clip being described.
class ClipDescriptor {
public:
    explicit ClipDescriptor(PropertySet props) : props_(props) {}
    const PropertySet& props() const { return props_; }

    /// Appends one supported component ("OfxImageComponentRGBA", ...).
    void addSupportedComponent(const std::string& component) const;
    void setTemporalClipAccess(bool on) const { props_.setInt(kOfxImageEffectPropTemporalClipAccess, on); }
    void setSupportsTiles(bool on) const { props_.setInt(kOfxImageEffectPropSupportsTiles, on); }
    void setIsMask(bool on) const { props_.setInt(kOfxImageClipPropIsMask, on); }

private:
    PropertySet props_;
};

/// An image fetched from a clip; released back to the host when destroyed.
class Image {
public:
    explicit Image(OfxPropertySetHandle handle);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    void* data() const { return data_; }
    const OfxRectI& bounds() const { return bounds_; }
    int rowBytes() const { return rowBytes_; }
    const std::string& pixelDepth() const { return depth_; }
    const std::string& pixelComponents() const { return components_; }

    /// Address of pixel (x, y), or null outside the bounds.
    void* pixelAddress(int x, int y) const;

private:
    PropertySet props_;
    void* data_ = nullptr;
    OfxRectI bounds_{};
    int rowBytes_ = 0;
    std::string depth_, components_;
};

/// A clip of an effect instance.
class Clip {
public:
    Clip(OfxImageClipHandle handle, PropertySet props) : handle_(handle), props_(props) {}

    const PropertySet& props() const { return props_; }
    std::string pixelDepth() const { return props_.getString(kOfxImageEffectPropPixelDepth, 0, ""); }
    std::string pixelComponents() const { return props_.getString(kOfxImageEffectPropComponents, 0, ""); }

    /// The clip's image at `time`, or null when the host has none.
    std::unique_ptr<Image> fetchImage(double time) const;

private:
    OfxImageClipHandle handle_;
    PropertySet props_;
};

} // namespace OFX
