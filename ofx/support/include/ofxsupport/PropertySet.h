#pragma once

#include <ofx/ofxProperty.h>

#include <string>
#include <vector>

namespace OFX {

/// Typed access to a host property set. Setters and the getters without a
/// fallback throw: `Exception::PropertyUnknownToHost` when the host does not know
/// the property, `Exception::Suite` for any other failing status. Getters with a
/// fallback return it when the property is missing or cannot be read.
class PropertySet {
public:
    PropertySet() = default;
    explicit PropertySet(OfxPropertySetHandle handle) : handle_(handle) {}

    OfxPropertySetHandle handle() const { return handle_; }
    bool valid() const { return handle_ != nullptr; }

    void setString(const char* name, const std::string& value, int index = 0) const;
    void setInt(const char* name, int value, int index = 0) const;
    void setDouble(const char* name, double value, int index = 0) const;
    void setPointer(const char* name, void* value, int index = 0) const;
    void setStrings(const char* name, const std::vector<std::string>& values) const;
    void setDoubles(const char* name, const std::vector<double>& values) const;

    /// Sets a property that some hosts do not know; returns false (and sets
    /// nothing) when the host refuses it as unknown. Other failures throw.
    bool setStringIfKnown(const char* name, const std::string& value) const;
    bool setIntIfKnown(const char* name, int value) const;

    std::string getString(const char* name, int index = 0) const;
    int getInt(const char* name, int index = 0) const;
    double getDouble(const char* name, int index = 0) const;
    void* getPointer(const char* name, int index = 0) const;
    int getDimension(const char* name) const;

    std::string getString(const char* name, int index, const std::string& fallback) const;
    int getInt(const char* name, int index, int fallback) const;
    double getDouble(const char* name, int index, double fallback) const;
    void* getPointer(const char* name, int index, void* fallback) const;

private:
    OfxPropertySetHandle handle_ = nullptr;
};

} // namespace OFX
