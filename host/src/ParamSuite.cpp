// The parameter suite: definition, handles, values through C varargs typed as
// the standard says (double*, int* for integer, choice and boolean, char** for
// strings and string choices on get; double, int, const char* on set), keys of
// an animation-free host, and undo blocks.

#include "Guard.h"
#include "Suites.h"
#include "ofxhost/Host.h"
#include "ofxhost/Instance.h"
#include "ofxhost/Param.h"

#include <ofx/ofxFilmLight.h>

#include <cstdarg>

namespace ofxhost::detail {
namespace {

// Only string-choice parameters are ever refused, and only when a current host exists whose
// options fall below 1.5; with no current host every kind passes.
bool hostKnowsKind(ParamKind kind) {
    const Host* host = Host::current();
    return kind != ParamKind::StringChoice || host == nullptr || host->options().atLeast15();
}

/// Leaves a new descriptor with the properties this host knows: a 1.4 host
/// has no choice order, a FilmLight host marks main-thread push buttons.
void fitToHost(Param& param) {
    const Host* host = Host::current();
    // Without a current host the descriptor keeps every property it was defined with.
    if (host == nullptr) return;
    // A refused name stays stored but every lookup and every plugin write of it reports unknown,
    // so the plugin sees no choice-order property at all.
    if (!host->options().atLeast15()) param.properties().refuse(kOfxParamPropChoiceOrder);
    // The FilmLight property gets a fixed dimension of 1 with the default 0.
    if (host->options().filmLight && param.kind() == ParamKind::PushButton)
        param.properties().define(kFilmLightParamPropMainThreadAction, std::vector<int>{0}, 1);
}

// Consumes exactly one pointer from `args`, whose type follows the parameter kind, and writes the
// stored value through it; the caller owns va_start and va_end.
OfxStatus readValue(Param& param, va_list args) {
    // A parameter without a value is refused before `args` is touched, so nothing is read from the
    // varargs.
    if (!param.hasValue()) return kOfxStatErrBadHandle;
    const ParamValue value = param.value();
    switch (param.kind()) {
    case ParamKind::Double: {
        double* out = va_arg(args, double*);
        if (out == nullptr) return kOfxStatErrValue;
        *out = std::get<double>(value);
        return kOfxStatOK;
    }
    case ParamKind::Integer:
    case ParamKind::Choice:
    case ParamKind::Boolean: {
        int* out = va_arg(args, int*);
        if (out == nullptr) return kOfxStatErrValue;
        *out = param.kind() == ParamKind::Boolean ? (std::get<bool>(value) ? 1 : 0) : std::get<int>(value);
        return kOfxStatOK;
    }
    case ParamKind::String:
    case ParamKind::StringChoice: {
        char** out = va_arg(args, char**);
        if (out == nullptr) return kOfxStatErrValue;
        *out = const_cast<char*>(param.intern(std::get<std::string>(value)));
        return kOfxStatOK;
    }
    case ParamKind::PushButton:
    case ParamKind::Group:
    case ParamKind::Page:
        break;
    }
    // Push buttons, groups and pages end here and report a bad handle.
    return kOfxStatErrBadHandle;
}

// Builds a ParamValue from the next vararg, typed by kind, and passes it to the owning instance
// together with `time`.
OfxStatus writeValue(Param& param, OfxTime time, va_list args) {
    if (!param.hasValue()) return kOfxStatErrBadHandle;
    ParamValue value;
    switch (param.kind()) {
    case ParamKind::Double:
        value = va_arg(args, double);
        break;
    case ParamKind::Integer:
    case ParamKind::Choice:
        // Integer and choice values arrive as int, matching what C varargs deliver.
        value = va_arg(args, int);
        break;
    case ParamKind::Boolean:
        // Any nonzero int counts as true, so 2 is stored as true.
        value = va_arg(args, int) != 0;
        break;
    case ParamKind::String:
    case ParamKind::StringChoice: {
        const char* text = va_arg(args, const char*);
        if (text == nullptr) return kOfxStatErrValue;
        // The text is copied, so the caller's buffer need not outlive the call.
        value = std::string(text);
        break;
    }
    case ParamKind::PushButton:
    case ParamKind::Group:
    case ParamKind::Page:
        return kOfxStatErrBadHandle;
    }
    // The instance's status is returned unchanged.
    return param.instance()->pluginSetsValue(param, std::move(value), time);
}

// Calls body only when the handle resolves to a Param; a null or unrecognised handle gives
// kOfxStatErrBadHandle.
template <class Body>
OfxStatus onParam(OfxParamHandle handle, Body&& body) {
    return guarded([&] {
        Param* param = Param::fromHandle(handle);
        return param == nullptr ? kOfxStatErrBadHandle : body(*param);
    });
}

// Same pattern as onParam, for parameter-set handles.
template <class Body>
OfxStatus onParamSet(OfxParamSetHandle handle, Body&& body) {
    return guarded([&] {
        ParamSet* set = ParamSet::fromHandle(handle);
        return set == nullptr ? kOfxStatErrBadHandle : body(*set);
    });
}

OfxStatus paramDefine(OfxParamSetHandle paramSet, const char* paramType, const char* name,
                      OfxPropertySetHandle* propertySet) {
    return onParamSet(paramSet, [&](ParamSet& set) {
        // Only a set with no instance, that is a descriptor set, accepts new parameters.
        if (set.instance() != nullptr) return kOfxStatErrBadHandle;
        if (paramType == nullptr || name == nullptr) return kOfxStatErrValue;
        const auto kind = paramKindFromType(paramType);
        // Unknown type strings, and string choices on a pre-1.5 host, are unsupported.
        if (!kind || !hostKnowsKind(*kind)) return kOfxStatErrUnsupported;
        Param* param = set.define(*kind, name);
        // A null result from define is reported as a name that already exists.
        if (param == nullptr) return kOfxStatErrExists;
        // fitToHost runs before the property handle is handed out, so the plugin only sees the
        // adjusted properties.
        fitToHost(*param);
        if (propertySet != nullptr) *propertySet = param->properties().handle();
        return kOfxStatOK;
    });
}

OfxStatus paramGetHandle(OfxParamSetHandle paramSet, const char* name, OfxParamHandle* handle,
                         OfxPropertySetHandle* propertySet) {
    return onParamSet(paramSet, [&](ParamSet& set) {
        // `handle` is required, while `propertySet` may be null.
        if (name == nullptr || handle == nullptr) return kOfxStatErrValue;
        Param* param = set.find(name);
        // A name with no parameter in this set is unknown rather than a bad handle.
        if (param == nullptr) return kOfxStatErrUnknown;
        *handle = param->handle();
        if (propertySet != nullptr) *propertySet = param->properties().handle();
        return kOfxStatOK;
    });
}

OfxStatus paramSetGetPropertySet(OfxParamSetHandle paramSet, OfxPropertySetHandle* propHandle) {
    return onParamSet(paramSet, [&](ParamSet& set) {
        // A null output pointer is refused before anything is written.
        if (propHandle == nullptr) return kOfxStatErrValue;
        *propHandle = set.properties().handle();
        return kOfxStatOK;
    });
}

OfxStatus paramGetPropertySet(OfxParamHandle handle, OfxPropertySetHandle* propHandle) {
    return onParam(handle, [&](Param& param) {
        // Same check as on the set: a null output pointer gives kOfxStatErrValue.
        if (propHandle == nullptr) return kOfxStatErrValue;
        *propHandle = param.properties().handle();
        return kOfxStatOK;
    });
}

OfxStatus paramGetValue(OfxParamHandle handle, ...) {
    va_list args;
    va_start(args, handle);
    // The lambda takes `args` by reference, so va_end below closes the same list readValue read
    // from.
    const OfxStatus status = onParam(handle, [&](Param& param) { return readValue(param, args); });
    va_end(args);
    return status;
}

// `time` is ignored: the one stored value is returned for every time.
OfxStatus paramGetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
    va_list args;
    va_start(args, time);
    const OfxStatus status = onParam(handle, [&](Param& param) { return readValue(param, args); });
    va_end(args);
    return status;
}

/// Writes value(param) through the double* that `args` holds next, for a
/// double parameter with a value.
template <class Value>
OfxStatus writeDouble(Param& param, va_list& args, Value value) {
    // Integer, choice and other kinds fail here, so derivatives and integrals exist only for
    // doubles.
    if (!param.hasValue() || param.kind() != ParamKind::Double) return kOfxStatErrBadHandle;
    double* out = va_arg(args, double*);
    if (out == nullptr) return kOfxStatErrValue;
    *out = value(param);
    return kOfxStatOK;
}

OfxStatus paramGetDerivative(OfxParamHandle handle, OfxTime time, ...) {
    va_list args;
    va_start(args, time);
    // Values do not animate: every derivative is 0.
    const OfxStatus status =
        onParam(handle, [&](Param& param) { return writeDouble(param, args, [](const Param&) { return 0.0; }); });
    va_end(args);
    return status;
}

// Because the value is constant, the integral is value times span; for example, 2.5 from time 10
// to 14 gives 10, and swapping the times gives -10.
OfxStatus paramGetIntegral(OfxParamHandle handle, OfxTime time1, OfxTime time2, ...) {
    va_list args;
    va_start(args, time2);
    const OfxStatus status = onParam(handle, [&](Param& param) {
        return writeDouble(param, args, [&](const Param& p) { return std::get<double>(p.value()) * (time2 - time1); });
    });
    va_end(args);
    return status;
}

OfxStatus paramSetValue(OfxParamHandle handle, ...) {
    va_list args;
    va_start(args, handle);
    // Setting without a time passes time 0.0 to the instance.
    const OfxStatus status = onParam(handle, [&](Param& param) { return writeValue(param, 0.0, args); });
    va_end(args);
    return status;
}

OfxStatus paramSetValueAtTime(OfxParamHandle handle, OfxTime time, ...) {
    va_list args;
    va_start(args, time);
    // The given time is forwarded as it is; whether it matters is up to pluginSetsValue.
    const OfxStatus status = onParam(handle, [&](Param& param) { return writeValue(param, time, args); });
    va_end(args);
    return status;
}

OfxStatus paramGetNumKeys(OfxParamHandle handle, unsigned int* numberOfKeys) {
    return onParam(handle, [&](Param& param) {
        // Only parameters that hold a value report a key count, and that count is always zero.
        if (!param.hasValue()) return kOfxStatErrBadHandle;
        if (numberOfKeys == nullptr) return kOfxStatErrValue;
        *numberOfKeys = 0;
        return kOfxStatOK;
    });
}

OfxStatus paramGetKeyTime(OfxParamHandle handle, unsigned int, OfxTime*) {
    // No keys exist, so every index is out of range and the output is never written.
    return onParam(handle, [](Param&) { return kOfxStatErrBadIndex; });
}

OfxStatus paramGetKeyIndex(OfxParamHandle handle, OfxTime, int, int*) {
    // Key-index lookups fail for every time and direction.
    return onParam(handle, [](Param&) { return kOfxStatFailed; });
}

OfxStatus paramDeleteKey(OfxParamHandle handle, OfxTime) {
    // There is never a key at any time to delete.
    return onParam(handle, [](Param&) { return kOfxStatErrBadIndex; });
}

OfxStatus paramDeleteAllKeys(OfxParamHandle handle) {
    // Removing all keys is a successful no-op for any parameter that holds a value.
    return onParam(handle, [](Param& param) { return param.hasValue() ? kOfxStatOK : kOfxStatErrBadHandle; });
}

// Copies only the current value; the time offset and range are ignored, and the value is set at
// time 0 through the same path as a plugin write.
OfxStatus paramCopy(OfxParamHandle paramTo, OfxParamHandle paramFrom, OfxTime, const OfxRangeD*) {
    return onParam(paramTo, [&](Param& to) {
        // The source handle is checked here directly, since onParam only resolves the destination.
        Param* from = Param::fromHandle(paramFrom);
        if (from == nullptr || !to.hasValue() || !from->hasValue()) return kOfxStatErrBadHandle;
        // Kinds must match exactly; for example, an integer is not copied into a double.
        if (from->kind() != to.kind()) return kOfxStatErrValue;
        return to.instance()->pluginSetsValue(to, from->value(), 0.0);
    });
}

OfxStatus paramEditBegin(OfxParamSetHandle paramSet, const char* name) {
    return onParamSet(paramSet, [&](ParamSet& set) {
        // Undo blocks need an instance set; descriptor sets report a bad handle.
        if (set.instance() == nullptr) return kOfxStatErrBadHandle;
        // A null block name becomes an empty string.
        return set.instance()->beginUndoBlock(name != nullptr ? name : "");
    });
}

OfxStatus paramEditEnd(OfxParamSetHandle paramSet) {
    return onParamSet(paramSet, [&](ParamSet& set) {
        // Ending a block also needs an instance set; otherwise the instance's status is returned.
        return set.instance() == nullptr ? kOfxStatErrBadHandle : set.instance()->endUndoBlock();
    });
}

} // namespace

const OfxParameterSuiteV1* parameterSuite() {
    // Aggregate initialisation is positional, so this order must follow the field order of
    // OfxParameterSuiteV1; the table is built once and shared by all callers.
    static const OfxParameterSuiteV1 suite = {
        paramDefine,         paramGetHandle,     paramSetGetPropertySet, paramGetPropertySet, paramGetValue,
        paramGetValueAtTime, paramGetDerivative, paramGetIntegral,       paramSetValue,       paramSetValueAtTime,
        paramGetNumKeys,     paramGetKeyTime,    paramGetKeyIndex,       paramDeleteKey,      paramDeleteAllKeys,
        paramCopy,           paramEditBegin,     paramEditEnd,
    };
    return &suite;
}

} // namespace ofxhost::detail
