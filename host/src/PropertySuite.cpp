// The property suite: the C entry points over PropertySet.

#include "Guard.h"
#include "Suites.h"
#include "ofxhost/PropertySet.h"

#include <span>
#include <string>
#include <vector>

namespace ofxhost::detail {
namespace {

// Resolves the handle first, so a bad handle wins over a null property name; a null name is
// reported as unknown.
template <class Body>
OfxStatus onSet(OfxPropertySetHandle handle, const char* property, Body&& body) {
    return guarded([&] {
        PropertySet* set = PropertySet::fromHandle(handle);
        if (set == nullptr) return kOfxStatErrBadHandle;
        if (property == nullptr) return kOfxStatErrUnknown;
        return body(*set);
    });
}

template <class T>
OfxStatus setOne(OfxPropertySetHandle h, const char* property, int index, T value) {
    // The value is stored as T; a property already holding another type gives kOfxStatErrValue.
    return onSet(h, property, [&](PropertySet& set) { return set.setValue<T>(property, index, value); });
}

template <class T>
OfxStatus setMany(OfxPropertySetHandle h, const char* property, int count, const T* values) {
    return onSet(h, property, [&](PropertySet& set) {
        if (count < 0) return kOfxStatErrBadIndex;
        if (values == nullptr && count > 0) return kOfxStatErrValue;
        return set.setValues<T>(property, std::span<const T>(values, static_cast<std::size_t>(count)));
    });
}

template <class T>
OfxStatus getOne(OfxPropertySetHandle h, const char* property, int index, T* value) {
    return onSet(h, property, [&](PropertySet& set) {
        // A null output pointer is refused before any lookup.
        return value == nullptr ? kOfxStatErrValue : set.getValue<T>(property, index, *value);
    });
}

template <class T>
OfxStatus getMany(OfxPropertySetHandle h, const char* property, int count, T* values) {
    return onSet(h, property, [&](PropertySet& set) {
        if (count < 0) return kOfxStatErrBadIndex;
        if (values == nullptr && count > 0) return kOfxStatErrValue;
        // `count` limits how many values are copied out; more than are stored gives a bad index.
        return set.getValues<T>(property, std::span<T>(values, static_cast<std::size_t>(count)));
    });
}

OfxStatus propSetPointer(OfxPropertySetHandle h, const char* p, int index, void* value) {
    // Pointer values are stored as void* and never dereferenced here.
    return setOne<void*>(h, p, index, value);
}

OfxStatus propSetString(OfxPropertySetHandle h, const char* p, int index, const char* value) {
    // This check comes before the handle check, so a null value with a bad handle reports
    // kOfxStatErrValue.
    if (value == nullptr) return kOfxStatErrValue;
    return onSet(h, p, [&](PropertySet& set) { return set.setValue<std::string>(p, index, value); });
}

OfxStatus propSetDouble(OfxPropertySetHandle h, const char* p, int index, double value) {
    return setOne<double>(h, p, index, value);
}

OfxStatus propSetInt(OfxPropertySetHandle h, const char* p, int index, int value) {
    return setOne<int>(h, p, index, value);
}

OfxStatus propSetPointerN(OfxPropertySetHandle h, const char* p, int count, void* const* values) {
    return setMany<void*>(h, p, count, values);
}

OfxStatus propSetStringN(OfxPropertySetHandle h, const char* p, int count, const char* const* values) {
    // Each string is copied into std::string before storing.
    return onSet(h, p, [&](PropertySet& set) {
        if (count < 0) return kOfxStatErrBadIndex;
        if (values == nullptr && count > 0) return kOfxStatErrValue;
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            // One null entry rejects the whole call before anything is stored.
            if (values[i] == nullptr) return kOfxStatErrValue;
            texts.emplace_back(values[i]);
        }
        return set.setValues<std::string>(p, std::span<const std::string>(texts));
    });
}

OfxStatus propSetDoubleN(OfxPropertySetHandle h, const char* p, int count, const double* values) {
    // Doubles follow the shared rules of setMany.
    return setMany<double>(h, p, count, values);
}

OfxStatus propSetIntN(OfxPropertySetHandle h, const char* p, int count, const int* values) {
    // Ints follow the shared rules of setMany.
    return setMany<int>(h, p, count, values);
}

OfxStatus propGetPointer(OfxPropertySetHandle h, const char* p, int index, void** value) {
    // Returns the stored pointer as it is.
    return getOne<void*>(h, p, index, value);
}

OfxStatus propGetString(OfxPropertySetHandle h, const char* p, int index, char** value) {
    return onSet(
        h, p, [&](PropertySet& set) { return value == nullptr ? kOfxStatErrValue : set.getCString(p, index, *value); });
}

OfxStatus propGetDouble(OfxPropertySetHandle h, const char* p, int index, double* value) {
    // Fails with kOfxStatErrValue when the property holds ints or another type.
    return getOne<double>(h, p, index, value);
}

OfxStatus propGetInt(OfxPropertySetHandle h, const char* p, int index, int* value) {
    // Fails with kOfxStatErrValue when the property holds doubles or another type.
    return getOne<int>(h, p, index, value);
}

OfxStatus propGetPointerN(OfxPropertySetHandle h, const char* p, int count, void** values) {
    // Follows the count and null rules of getMany.
    return getMany<void*>(h, p, count, values);
}

OfxStatus propGetStringN(OfxPropertySetHandle h, const char* p, int count, char** values) {
    return onSet(h, p, [&](PropertySet& set) {
        if (count < 0) return kOfxStatErrBadIndex;
        if (values == nullptr && count > 0) return kOfxStatErrValue;
        // Each returned char* points at an interned copy held by the set.
        return set.getCStrings(p, std::span<char*>(values, static_cast<std::size_t>(count)));
    });
}

OfxStatus propGetDoubleN(OfxPropertySetHandle h, const char* p, int count, double* values) {
    // Follows the count and null rules of getMany.
    return getMany<double>(h, p, count, values);
}

OfxStatus propGetIntN(OfxPropertySetHandle h, const char* p, int count, int* values) {
    // Follows the count and null rules of getMany.
    return getMany<int>(h, p, count, values);
}

OfxStatus propReset(OfxPropertySetHandle h, const char* p) {
    // Resets the values to the defaults, or reports unknown for an absent or refused name.
    return onSet(h, p, [&](PropertySet& set) { return set.reset(p); });
}

OfxStatus propGetDimension(OfxPropertySetHandle h, const char* p, int* count) {
    return onSet(h, p,
                 [&](PropertySet& set) { return count == nullptr ? kOfxStatErrValue : set.dimension(p, *count); });
}

} // namespace

const OfxPropertySuiteV1* propertySuite() {
    // Positional, so the entries must follow the field order of OfxPropertySuiteV1.
    static const OfxPropertySuiteV1 suite = {
        propSetPointer,  propSetString,  propSetDouble,  propSetInt,    propSetPointerN, propSetStringN,
        propSetDoubleN,  propSetIntN,    propGetPointer, propGetString, propGetDouble,   propGetInt,
        propGetPointerN, propGetStringN, propGetDoubleN, propGetIntN,   propReset,       propGetDimension,
    };
    return &suite;
}

} // namespace ofxhost::detail
