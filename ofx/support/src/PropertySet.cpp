/*
 * Wraps the host's property suite for one property-set handle and turns each OFX status into an
 * exception or a fallback value. Every call gets the suite through suite(), which throws
 * HostInadequate when the host supplied none. Results then go to check(), which maps an unknown
 * property to PropertyUnknownToHost and any other failure to a Suite exception. The IfKnown
 * setters swallow only the unknown-property case. The getters that take a fallback return it on a
 * null handle, a failing status or a null string, without throwing on those.
 */
#include "ofxsupport/PropertySet.h"

#include "ofxsupport/Exceptions.h"
#include "ofxsupport/Host.h"

namespace OFX {

namespace {
const OfxPropertySuiteV1& suite() {
    const OfxPropertySuiteV1* s = hostSuites().property;
    if (!s) throw Exception::HostInadequate("the host's property suite is not available");
    return *s;
}

// kOfxStatErrUnknown is singled out so that callers such as the IfKnown setters can tell a
// property the host lacks from a real failure; the exception carries the property name.
void check(OfxStatus status, const char* name) {
    if (status == kOfxStatOK) return;
    if (status == kOfxStatErrUnknown) throw Exception::PropertyUnknownToHost(name);
    throw Exception::Suite(status, std::string("property ") + name);
}
} // namespace

void PropertySet::setString(const char* name, const std::string& value, int index) const {
    check(suite().propSetString(handle_, name, index, value.c_str()), name);
}
void PropertySet::setInt(const char* name, int value, int index) const {
    check(suite().propSetInt(handle_, name, index, value), name);
}
void PropertySet::setDouble(const char* name, double value, int index) const {
    check(suite().propSetDouble(handle_, name, index, value), name);
}
void PropertySet::setPointer(const char* name, void* value, int index) const {
    check(suite().propSetPointer(handle_, name, index, value), name);
}
// The suite takes a C array of char pointers, so one is built from the strings. Those pointers are
// only read during the call, while values is unchanged.
void PropertySet::setStrings(const char* name, const std::vector<std::string>& values) const {
    std::vector<const char*> texts;
    texts.reserve(values.size());
    for (const std::string& v : values) texts.push_back(v.c_str());
    // The element count goes to the suite as an int, cast from the vector size.
    check(suite().propSetStringN(handle_, name, static_cast<int>(texts.size()), texts.data()), name);
}
void PropertySet::setDoubles(const char* name, const std::vector<double>& values) const {
    check(suite().propSetDoubleN(handle_, name, static_cast<int>(values.size()), values.data()), name);
}

// Returns false only when the host does not know the property. Any other failure, a missing suite
// included, still throws.
bool PropertySet::setStringIfKnown(const char* name, const std::string& value) const {
    try {
        setString(name, value);
        return true;
    } catch (const Exception::PropertyUnknownToHost&) {
        return false;
    }
}
bool PropertySet::setIntIfKnown(const char* name, int value) const {
    try {
        setInt(name, value);
        return true;
    } catch (const Exception::PropertyUnknownToHost&) {
        return false;
    }
}

// A null string from the host comes back as an empty std::string instead of being used to build
// one.
std::string PropertySet::getString(const char* name, int index) const {
    char* value = nullptr;
    check(suite().propGetString(handle_, name, index, &value), name);
    return value ? std::string(value) : std::string();
}
int PropertySet::getInt(const char* name, int index) const {
    int value = 0;
    check(suite().propGetInt(handle_, name, index, &value), name);
    return value;
}
double PropertySet::getDouble(const char* name, int index) const {
    double value = 0;
    check(suite().propGetDouble(handle_, name, index, &value), name);
    return value;
}
void* PropertySet::getPointer(const char* name, int index) const {
    void* value = nullptr;
    check(suite().propGetPointer(handle_, name, index, &value), name);
    return value;
}
// Reports how many elements the property holds, e.g. 2 for a render scale read as indices 0 and 1.
int PropertySet::getDimension(const char* name) const {
    int count = 0;
    check(suite().propGetDimension(handle_, name, &count), name);
    return count;
}

// A null handle returns the fallback before the suite is fetched. A non-OK status and a null
// string are treated alike and also return the fallback.
std::string PropertySet::getString(const char* name, int index, const std::string& fallback) const {
    char* value = nullptr;
    if (!handle_ || suite().propGetString(handle_, name, index, &value) != kOfxStatOK || !value) return fallback;
    return value;
}
int PropertySet::getInt(const char* name, int index, int fallback) const {
    int value = 0;
    if (!handle_ || suite().propGetInt(handle_, name, index, &value) != kOfxStatOK) return fallback;
    return value;
}
double PropertySet::getDouble(const char* name, int index, double fallback) const {
    double value = 0;
    if (!handle_ || suite().propGetDouble(handle_, name, index, &value) != kOfxStatOK) return fallback;
    return value;
}
void* PropertySet::getPointer(const char* name, int index, void* fallback) const {
    void* value = nullptr;
    if (!handle_ || suite().propGetPointer(handle_, name, index, &value) != kOfxStatOK) return fallback;
    return value;
}

} // namespace OFX
