#include "ofxhost/Param.h"

#include "ofxhost/HostError.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>

namespace ofxhost {

namespace {

struct KindInfo {
    ParamKind kind;
    const char* ofxType;
    const char* shortName;
};

constexpr std::array<KindInfo, 9> kKinds = {{
    {ParamKind::Double, kOfxParamTypeDouble, "double"},
    {ParamKind::Integer, kOfxParamTypeInteger, "integer"},
    {ParamKind::Boolean, kOfxParamTypeBoolean, "boolean"},
    {ParamKind::String, kOfxParamTypeString, "string"},
    {ParamKind::Choice, kOfxParamTypeChoice, "choice"},
    {ParamKind::StringChoice, kOfxParamTypeStrChoice, "stringChoice"},
    {ParamKind::PushButton, kOfxParamTypePushButton, "pushButton"},
    {ParamKind::Group, kOfxParamTypeGroup, "group"},
    {ParamKind::Page, kOfxParamTypePage, "page"},
}};

const KindInfo& infoOf(ParamKind kind) {
    return *std::find_if(kKinds.begin(), kKinds.end(), [&](const auto& k) { return k.kind == kind; });
}

using Strings = std::vector<std::string>;
using Ints = std::vector<int>;
using Doubles = std::vector<double>;

// The standard's default values of every property a parameter of this kind has.
void defineDefaults(PropertySet& p, ParamKind kind, const std::string& name) {
    p.define(kOfxPropType, Strings{kOfxTypeParameter}, 1);
    p.define(kOfxPropName, Strings{name}, 1);
    p.define(kOfxParamPropType, Strings{paramTypeName(kind)}, 1);
    p.define(kOfxPropLabel, Strings{name}, 1);
    p.define(kOfxPropShortLabel, Strings{name}, 1);
    p.define(kOfxPropLongLabel, Strings{name}, 1);
    p.define(kOfxParamPropSecret, Ints{0}, 1);
    p.define(kOfxParamPropHint, Strings{""}, 1);
    p.define(kOfxParamPropScriptName, Strings{name}, 1);
    p.define(kOfxParamPropParent, Strings{""}, 1);
    p.define(kOfxParamPropEnabled, Ints{1}, 1);
    p.define(kOfxParamPropDataPtr, std::vector<void*>{nullptr}, 1);
    if (kind != ParamKind::Group && kind != ParamKind::Page) p.define(kOfxParamPropCanUndo, Ints{1}, 1);
    if (kindHasValue(kind)) {
        p.define(kOfxParamPropAnimates, Ints{1}, 1);
        p.define(kOfxParamPropIsAnimating, Ints{0}, 1);
        p.define(kOfxParamPropIsAutoKeying, Ints{0}, 1);
        p.define(kOfxParamPropPersistant, Ints{1}, 1);
        p.define(kOfxParamPropEvaluateOnChange, Ints{1}, 1);
        p.define(kOfxParamPropPluginMayWrite, Ints{0}, 1);
        p.define(kOfxParamPropCacheInvalidation, Strings{kOfxParamInvalidateValueChange}, 1);
    }
    switch (kind) {
    case ParamKind::Double:
        p.define(kOfxParamPropDefault, Doubles{0.0}, 1);
        for (const char* bound : {kOfxParamPropMin, kOfxParamPropDisplayMin}) p.define(bound, Doubles{-DBL_MAX}, 1);
        for (const char* bound : {kOfxParamPropMax, kOfxParamPropDisplayMax}) p.define(bound, Doubles{DBL_MAX}, 1);
        p.define(kOfxParamPropIncrement, Doubles{1.0}, 1);
        p.define(kOfxParamPropDigits, Ints{2}, 1);
        p.define(kOfxParamPropDoubleType, Strings{kOfxParamDoubleTypePlain}, 1);
        break;
    case ParamKind::Integer:
        p.define(kOfxParamPropDefault, Ints{0}, 1);
        for (const char* bound : {kOfxParamPropMin, kOfxParamPropDisplayMin}) p.define(bound, Ints{INT_MIN}, 1);
        for (const char* bound : {kOfxParamPropMax, kOfxParamPropDisplayMax}) p.define(bound, Ints{INT_MAX}, 1);
        break;
    case ParamKind::Boolean:
        p.define(kOfxParamPropDefault, Ints{0}, 1);
        break;
    case ParamKind::Choice:
        p.define(kOfxParamPropDefault, Ints{0}, 1);
        p.define(kOfxParamPropChoiceOption, Strings{});
        p.define(kOfxParamPropChoiceOrder, Ints{});
        break;
    case ParamKind::StringChoice:
        p.define(kOfxParamPropDefault, Strings{""}, 1);
        p.define(kOfxParamPropChoiceOption, Strings{});
        p.define(kOfxParamPropChoiceEnum, Strings{});
        break;
    case ParamKind::String:
        p.define(kOfxParamPropDefault, Strings{""}, 1);
        p.define(kOfxParamPropStringMode, Strings{kOfxParamStringIsSingleLine}, 1);
        p.define(kOfxParamPropStringFilePathExists, Ints{1}, 1);
        break;
    case ParamKind::Group:
        p.define(kOfxParamPropGroupOpen, Ints{1}, 1);
        break;
    case ParamKind::Page:
        p.define(kOfxParamPropPageChild, Strings{});
        break;
    case ParamKind::PushButton:
        break;
    }
}

ParamValue defaultValue(ParamKind kind, const PropertySet& p) {
    switch (kind) {
    case ParamKind::Double:
        return p.getDouble(kOfxParamPropDefault);
    case ParamKind::Integer:
    case ParamKind::Choice:
        return p.getInt(kOfxParamPropDefault);
    case ParamKind::Boolean:
        return p.getInt(kOfxParamPropDefault) != 0;
    case ParamKind::String:
    case ParamKind::StringChoice:
        return p.getString(kOfxParamPropDefault);
    case ParamKind::PushButton:
    case ParamKind::Group:
    case ParamKind::Page:
        break;
    }
    return 0;
}

} // namespace

std::optional<ParamKind> paramKindFromType(std::string_view ofxType) {
    for (const auto& k : kKinds)
        if (ofxType == k.ofxType) return k.kind;
    return std::nullopt;
}

const char* paramTypeName(ParamKind kind) { return infoOf(kind).ofxType; }

const char* paramKindName(ParamKind kind) { return infoOf(kind).shortName; }

bool kindHasValue(ParamKind kind) {
    return kind != ParamKind::PushButton && kind != ParamKind::Group && kind != ParamKind::Page;
}

Param::Param(ParamKind kind, std::string name)
    : kind_(kind), name_(std::move(name)), properties_(PropertySet::Openness::Closed) {
    defineDefaults(properties_, kind_, name_);
}

Param::Param(const Param& descriptor, Instance& instance)
    : kind_(descriptor.kind_), name_(descriptor.name_), properties_(descriptor.properties_), instance_(&instance) {
    properties_.put(kOfxPropType, std::vector<std::string>{kOfxTypeParameterInstance});
    value_ = defaultValue(kind_, properties_);
}

Param::~Param() { magic_ = 0; }

ParamValue Param::value() const {
    if (!hasValue()) throw HostError("parameter " + name_ + " has no value");
    std::lock_guard lock(valueMutex_);
    return value_;
}

void Param::store(ParamValue value) {
    std::lock_guard lock(valueMutex_);
    value_ = std::move(value);
}

const char* Param::intern(const std::string& text) {
    std::lock_guard lock(valueMutex_);
    return interned_.insert(text).first->c_str();
}

Param* Param::fromHandle(OfxParamHandle handle) {
    auto* param = reinterpret_cast<Param*>(handle);
    return param != nullptr && param->magic_ == kMagic ? param : nullptr;
}

ParamSet::ParamSet() { properties_.define(kOfxPropParamSetNeedsSyncing, std::vector<int>{0}, 1); }

ParamSet::ParamSet(const ParamSet& descriptors, Instance& instance)
    : properties_(descriptors.properties_), instance_(&instance) {
    for (const auto& descriptor : descriptors.params_)
        params_.push_back(std::make_unique<Param>(*descriptor, instance));
}

ParamSet::~ParamSet() { magic_ = 0; }

Param* ParamSet::define(ParamKind kind, const std::string& name) {
    if (find(name) != nullptr) return nullptr;
    params_.push_back(std::make_unique<Param>(kind, name));
    return params_.back().get();
}

Param* ParamSet::find(std::string_view name) {
    return const_cast<Param*>(static_cast<const ParamSet*>(this)->find(name));
}

const Param* ParamSet::find(std::string_view name) const {
    const auto it = std::find_if(params_.begin(), params_.end(), [&](const auto& p) { return p->name() == name; });
    return it == params_.end() ? nullptr : it->get();
}

ParamSet* ParamSet::fromHandle(OfxParamSetHandle handle) {
    auto* set = reinterpret_cast<ParamSet*>(handle);
    return set != nullptr && set->magic_ == kMagic ? set : nullptr;
}

} // namespace ofxhost
