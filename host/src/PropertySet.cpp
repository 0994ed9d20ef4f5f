/*
 * Keeps named OFX properties, each a typed vector of int, double, string or pointer values with
 * defaults and either a fixed or a variable dimension, all behind one mutex. The C handle is the
 * object's own address, recognised through a magic field. Writes through setValue and setValues
 * may create properties only in an open set, while refused names behave as absent for every lookup
 * and cannot be created. The names written through those setters are recorded in first-write order
 * for capture. Strings handed to C callers as char* point at copies the set interns.
 */
#include "ofxhost/PropertySet.h"

#include "ofxhost/HostError.h"
#include "ofxhost/Status.h"

#include <algorithm>

namespace ofxhost {

namespace {

// Throws HostError when the property was not captured or holds another value type; otherwise it
// returns the stored vector.
template <class T>
const std::vector<T>& typedValues(const CapturedProperty* entry, std::string_view name) {
    if (entry == nullptr) throw HostError("property " + std::string(name) + " was not set");
    const auto* values = std::get_if<std::vector<T>>(&entry->values);
    if (values == nullptr) throw HostError("property " + std::string(name) + " has another type");
    return *values;
}

// Throws on any status other than kOfxStatOK, naming the property, the index and the status, for
// example property X[2] followed by the status name.
template <class T>
T hostGet(const PropertySet& set, std::string_view name, int index) {
    T value{};
    const OfxStatus status = set.getValue<T>(name, index, value);
    if (status != kOfxStatOK)
        throw HostError("property " + std::string(name) + "[" + std::to_string(index) + "]: " + statusName(status));
    return value;
}

} // namespace

const CapturedProperty* PropertyCapture::find(std::string_view name) const {
    // A linear search that returns the first entry with the name; capture never records a name
    // twice.
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
    return it == entries.end() ? nullptr : &*it;
}

std::vector<std::string> PropertyCapture::strings(std::string_view name) const {
    // Returns a copy and throws when the entry is missing or not strings.
    return typedValues<std::string>(find(name), name);
}

// Throws when the entry is missing or does not hold ints.
std::vector<int> PropertyCapture::ints(std::string_view name) const { return typedValues<int>(find(name), name); }

std::vector<double> PropertyCapture::doubles(std::string_view name) const {
    // Throws when the entry is missing or does not hold doubles.
    return typedValues<double>(find(name), name);
}

std::vector<std::string> PropertyCapture::names() const {
    std::vector<std::string> result;
    // Names come out in capture order, which is first-write order.
    for (const auto& entry : entries) result.push_back(entry.name);
    return result;
}

PropertySet::PropertySet(Openness openness) : openness_(openness) {}

// Only the source is locked; the interned strings are not copied, so char* values handed out by
// `other` stay tied to `other`.
PropertySet::PropertySet(const PropertySet& other) {
    std::lock_guard lock(other.mutex_);
    openness_ = other.openness_;
    properties_ = other.properties_;
    refused_ = other.refused_;
    setOrder_ = other.setOrder_;
}

// Clearing magic_ means fromHandle stops recognising this address.
PropertySet::~PropertySet() { magic_ = 0; }

PropertySet* PropertySet::fromHandle(OfxPropertySetHandle handle) {
    auto* set = reinterpret_cast<PropertySet*>(handle);
    // A null handle or one without the magic value yields null rather than an object.
    return set != nullptr && set->magic_ == kMagic ? set : nullptr;
}

void PropertySet::define(const std::string& name, PropValues defaults, int dimension) {
    // A positive dimension pads or truncates the defaults to exactly that length; for example,
    // {1.0} with dimension 3 becomes {1.0, 0, 0}.
    if (dimension > 0) std::visit([&](auto& values) { values.resize(static_cast<std::size_t>(dimension)); }, defaults);
    std::lock_guard lock(mutex_);
    // Redefining replaces both values and defaults; the write is not recorded in the set order.
    properties_[name] = Property{defaults, defaults, dimension};
}

void PropertySet::put(const std::string& name, PropValues values) {
    std::lock_guard lock(mutex_);
    // Refused names are not found here, so put then overwrites the stored entry, which stays
    // hidden.
    if (auto* property = findLocked(name)) {
        if (property->dimension > 0)
            std::visit([&](auto& v) { v.resize(static_cast<std::size_t>(property->dimension)); }, values);
        property->values = std::move(values);
    } else {
        // New entries made by put have a variable dimension whatever the set's openness.
        properties_[name] = Property{values, values, kVariableDimension};
    }
}

void PropertySet::refuse(const std::string& name) {
    std::lock_guard lock(mutex_);
    // The entry is not erased, only hidden from every lookup.
    refused_.insert(name);
}

bool PropertySet::contains(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return findLocked(name) != nullptr;
}

std::optional<PropValues> PropertySet::values(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const Property* property = findLocked(name);
    if (property == nullptr) return std::nullopt;
    // Returns a copy of the current values; refused or absent names give nullopt.
    return property->values;
}

// The typed getters throw HostError on any failure instead of returning a status.
int PropertySet::getInt(std::string_view name, int index) const { return hostGet<int>(*this, name, index); }

double PropertySet::getDouble(std::string_view name, int index) const { return hostGet<double>(*this, name, index); }

std::string PropertySet::getString(std::string_view name, int index) const {
    return hostGet<std::string>(*this, name, index);
}

// Names refused after being written are skipped.
PropertyCapture PropertySet::capture() const {
    std::lock_guard lock(mutex_);
    PropertyCapture result;
    for (const auto& name : setOrder_)
        if (const Property* property = findLocked(name)) result.entries.push_back({name, property->values});
    return result;
}

// An index equal to the current size appends, but only for variable dimensions; for example, with
// size 2, index 2 appends and index 3 gives a bad index.
template <class T>
OfxStatus PropertySet::setValue(std::string_view name, int index, const T& value) {
    std::lock_guard lock(mutex_);
    OfxStatus status = kOfxStatOK;
    // A newly created property takes its type from T.
    Property* property = findOrCreateLocked(name, PropValues(std::in_place_type<std::vector<T>>), status);
    if (property == nullptr) return status;
    auto* values = std::get_if<std::vector<T>>(&property->values);
    // Writing a type other than the stored one is refused, not converted.
    if (values == nullptr) return kOfxStatErrValue;
    if (index < 0 || static_cast<std::size_t>(index) > values->size()) return kOfxStatErrBadIndex;
    if (static_cast<std::size_t>(index) == values->size()) {
        if (property->dimension > 0) return kOfxStatErrBadIndex;
        values->push_back(value);
    } else {
        (*values)[static_cast<std::size_t>(index)] = value;
    }
    noteSetLocked(name);
    return kOfxStatOK;
}

// With a fixed dimension only the first N entries are overwritten and the rest are kept; with a
// variable dimension the vector becomes exactly the new values, and can become empty.
template <class T>
OfxStatus PropertySet::setValues(std::string_view name, std::span<const T> newValues) {
    std::lock_guard lock(mutex_);
    OfxStatus status = kOfxStatOK;
    Property* property = findOrCreateLocked(name, PropValues(std::in_place_type<std::vector<T>>), status);
    if (property == nullptr) return status;
    auto* values = std::get_if<std::vector<T>>(&property->values);
    if (values == nullptr) return kOfxStatErrValue;
    if (property->dimension > 0) {
        // More values than the fixed length are refused; for example, 5 values into a dimension of
        // 4 give a bad index.
        if (newValues.size() > values->size()) return kOfxStatErrBadIndex;
        std::copy(newValues.begin(), newValues.end(), values->begin());
    } else {
        values->assign(newValues.begin(), newValues.end());
    }
    noteSetLocked(name);
    return kOfxStatOK;
}

template <class T>
OfxStatus PropertySet::getValue(std::string_view name, int index, T& value) const {
    std::lock_guard lock(mutex_);
    const Property* property = findLocked(name);
    if (property == nullptr) return kOfxStatErrUnknown;
    const auto* values = std::get_if<std::vector<T>>(&property->values);
    if (values == nullptr) return kOfxStatErrValue;
    if (index < 0 || static_cast<std::size_t>(index) >= values->size()) return kOfxStatErrBadIndex;
    value = (*values)[static_cast<std::size_t>(index)];
    return kOfxStatOK;
}

template <class T>
OfxStatus PropertySet::getValues(std::string_view name, std::span<T> out) const {
    std::lock_guard lock(mutex_);
    const Property* property = findLocked(name);
    if (property == nullptr) return kOfxStatErrUnknown;
    const auto* values = std::get_if<std::vector<T>>(&property->values);
    if (values == nullptr) return kOfxStatErrValue;
    if (out.size() > values->size()) return kOfxStatErrBadIndex;
    std::copy_n(values->begin(), out.size(), out.begin());
    return kOfxStatOK;
}

// The value is read under one lock and interned under a second, since getValue takes the mutex
// itself.
OfxStatus PropertySet::getCString(std::string_view name, int index, char*& value) const {
    std::string text;
    const OfxStatus status = getValue<std::string>(name, index, text);
    if (status == kOfxStatOK) {
        std::lock_guard lock(mutex_);
        // `value` points at the interned copy, not at the local `text`.
        value = internLocked(text);
    }
    return status;
}

OfxStatus PropertySet::getCStrings(std::string_view name, std::span<char*> out) const {
    // Sized to the request so getValues copies exactly out.size() strings.
    std::vector<std::string> texts(out.size());
    const OfxStatus status = getValues<std::string>(name, std::span<std::string>(texts));
    if (status == kOfxStatOK) {
        std::lock_guard lock(mutex_);
        std::transform(texts.begin(), texts.end(), out.begin(), [&](const auto& t) { return internLocked(t); });
    }
    return status;
}

OfxStatus PropertySet::reset(std::string_view name) {
    std::lock_guard lock(mutex_);
    Property* property = findLocked(name);
    if (property == nullptr) return kOfxStatErrUnknown;
    // Restores the defaults from define, put or creation; the set order is untouched.
    property->values = property->defaults;
    return kOfxStatOK;
}

OfxStatus PropertySet::dimension(std::string_view name, int& count) const {
    std::lock_guard lock(mutex_);
    const Property* property = findLocked(name);
    if (property == nullptr) return kOfxStatErrUnknown;
    // Reports the current number of values, not the declared dimension; for example, a variable
    // property holding 3 ints gives 3.
    count = static_cast<int>(std::visit([](const auto& values) { return values.size(); }, property->values));
    return kOfxStatOK;
}

// The caller must hold mutex_; refused names are reported as absent even when stored.
const PropertySet::Property* PropertySet::findLocked(std::string_view name) const {
    if (refused_.contains(name)) return nullptr;
    const auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second;
}

PropertySet::Property* PropertySet::findLocked(std::string_view name) {
    // The non-const overload reuses the const lookup.
    return const_cast<Property*>(static_cast<const PropertySet*>(this)->findLocked(name));
}

PropertySet::Property* PropertySet::findOrCreateLocked(std::string_view name, const PropValues& typeOf,
                                                       OfxStatus& status) {
    if (Property* property = findLocked(name)) return property;
    // Closed sets cannot gain properties, and refused names cannot come back through plugin
    // writes.
    if (openness_ == Openness::Closed || refused_.contains(name)) {
        status = kOfxStatErrUnknown;
        return nullptr;
    }
    // The new entry starts as an empty vector of the written type, both as values and as defaults,
    // with a variable dimension.
    auto [it, inserted] = properties_.emplace(std::string(name), Property{typeOf, typeOf, kVariableDimension});
    return &it->second;
}

void PropertySet::noteSetLocked(std::string_view name) {
    // A linear search keeps each name once, at the position of its first write.
    if (std::find(setOrder_.begin(), setOrder_.end(), name) == setOrder_.end()) setOrder_.emplace_back(name);
}

char* PropertySet::internLocked(const std::string& text) const {
    // Each text is stored once and the existing copy is reused; the method is const and still adds
    // to interned_.
    const auto it = interned_.insert(text).first;
    return const_cast<char*>(it->c_str());
}

// The templates are defined in this file, so only these four value types can be used from other
// translation units.
template OfxStatus PropertySet::setValue<void*>(std::string_view, int, void* const&);
template OfxStatus PropertySet::setValue<std::string>(std::string_view, int, const std::string&);
template OfxStatus PropertySet::setValue<double>(std::string_view, int, const double&);
template OfxStatus PropertySet::setValue<int>(std::string_view, int, const int&);
template OfxStatus PropertySet::setValues<void*>(std::string_view, std::span<void* const>);
template OfxStatus PropertySet::setValues<std::string>(std::string_view, std::span<const std::string>);
template OfxStatus PropertySet::setValues<double>(std::string_view, std::span<const double>);
template OfxStatus PropertySet::setValues<int>(std::string_view, std::span<const int>);
template OfxStatus PropertySet::getValue<void*>(std::string_view, int, void*&) const;
template OfxStatus PropertySet::getValue<std::string>(std::string_view, int, std::string&) const;
template OfxStatus PropertySet::getValue<double>(std::string_view, int, double&) const;
template OfxStatus PropertySet::getValue<int>(std::string_view, int, int&) const;
template OfxStatus PropertySet::getValues<void*>(std::string_view, std::span<void*>) const;
template OfxStatus PropertySet::getValues<std::string>(std::string_view, std::span<std::string>) const;
template OfxStatus PropertySet::getValues<double>(std::string_view, std::span<double>) const;
template OfxStatus PropertySet::getValues<int>(std::string_view, std::span<int>) const;

} // namespace ofxhost
