#pragma once

#include <ofx/ofxCore.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ofxhost {

/// The values of one property; the alternative is the property's type
/// (pointer, string, double or integer).
using PropValues = std::variant<std::vector<void*>, std::vector<std::string>, std::vector<double>, std::vector<int>>;

/// One property as the plug-in left it.
struct CapturedProperty {
    std::string name;
    PropValues values;
};

/// The properties a plug-in set on one property set, in the order it first set
/// them, each with its current values.
class PropertyCapture {
public:
    std::vector<CapturedProperty> entries;

    /// The entry of that name, or null when the plug-in never set it.
    const CapturedProperty* find(std::string_view name) const;
    bool has(std::string_view name) const { return find(name) != nullptr; }
    /// Typed values; throw HostError when the property is absent or of another type.
    std::vector<std::string> strings(std::string_view name) const;
    std::vector<int> ints(std::string_view name) const;
    std::vector<double> doubles(std::string_view name) const;
    /// The names in first-set order.
    std::vector<std::string> names() const;
};

/// A property set with the semantics of the OpenFX property suite: typed,
/// multi-dimensional values; an unknown name gives kOfxStatErrUnknown, a type
/// mismatch kOfxStatErrValue, an index outside the dimension kOfxStatErrBadIndex.
/// Variable-dimension properties grow by setting the index one past the end.
/// Strings handed out as char* stay valid for the life of the set. All access
/// is serialised by a mutex, so render threads may share a set.
class PropertySet {
public:
    /// Whether the plug-in may create a property by setting a name the host did not define.
    enum class Openness { Closed, Open };
    static constexpr int kVariableDimension = 0;

    explicit PropertySet(Openness openness = Openness::Closed);
    /// Copies definitions, values, refusals and the plug-in's first-set order.
    PropertySet(const PropertySet& other);
    PropertySet& operator=(const PropertySet&) = delete;
    ~PropertySet();

    OfxPropertySetHandle handle() { return reinterpret_cast<OfxPropertySetHandle>(this); }
    /// The set behind a handle; null for a null handle or one that is not a live set.
    static PropertySet* fromHandle(OfxPropertySetHandle handle);

    // Host side -------------------------------------------------------------

    /// Defines or redefines a property with its default (and current) values.
    /// A fixed dimension N makes indexes of N and above invalid.
    void define(const std::string& name, PropValues defaults, int dimension = kVariableDimension);
    /// Replaces the current values; defines the property (variable dimension) if needed.
    void put(const std::string& name, PropValues values);
    /// Makes the host not know this name: every access returns kOfxStatErrUnknown.
    void refuse(const std::string& name);
    bool contains(std::string_view name) const;
    /// Current values, or nothing when the property does not exist.
    std::optional<PropValues> values(std::string_view name) const;
    /// Typed single values; throw HostError when absent, of another type or out of range.
    int getInt(std::string_view name, int index = 0) const;
    double getDouble(std::string_view name, int index = 0) const;
    std::string getString(std::string_view name, int index = 0) const;
    /// The properties the plug-in set through the suite, in first-set order.
    PropertyCapture capture() const;

    // Property suite side -----------------------------------------------------
    // T is one of void*, std::string, double, int. Writes record the first-set
    // order that capture() reports.

    template <class T>
    OfxStatus setValue(std::string_view name, int index, const T& value);
    template <class T>
    OfxStatus setValues(std::string_view name, std::span<const T> values);
    template <class T>
    OfxStatus getValue(std::string_view name, int index, T& value) const;
    template <class T>
    OfxStatus getValues(std::string_view name, std::span<T> values) const;
    /// A string as a char* owned by this set.
    OfxStatus getCString(std::string_view name, int index, char*& value) const;
    OfxStatus getCStrings(std::string_view name, std::span<char*> values) const;
    OfxStatus reset(std::string_view name);
    OfxStatus dimension(std::string_view name, int& count) const;

private:
    struct Property {
        PropValues values;
        PropValues defaults;
        int dimension = kVariableDimension;
    };

    const Property* findLocked(std::string_view name) const;
    Property* findLocked(std::string_view name);
    Property* findOrCreateLocked(std::string_view name, const PropValues& typeOf, OfxStatus& status);
    void noteSetLocked(std::string_view name);
    char* internLocked(const std::string& text) const;

    static constexpr std::uint32_t kMagic = 0x50524f50;
    std::uint32_t magic_ = kMagic;
    Openness openness_;
    mutable std::mutex mutex_;
    std::map<std::string, Property, std::less<>> properties_;
    std::set<std::string, std::less<>> refused_;
    std::vector<std::string> setOrder_;
    mutable std::set<std::string, std::less<>> interned_;
};

} // namespace ofxhost
