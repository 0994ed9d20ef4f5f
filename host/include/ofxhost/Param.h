#pragma once

#include "ofxhost/PropertySet.h"

#include <ofx/ofxParam.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ofxhost {

class Instance;

/// The parameter types this host implements.
enum class ParamKind { Double, Integer, Boolean, String, Choice, StringChoice, PushButton, Group, Page };

/// A parameter value: bool (boolean), int (integer, choice index), double, or
/// string (string, string-choice value).
using ParamValue = std::variant<bool, int, double, std::string>;

/// The kind of an OpenFX parameter type name, or nothing for a type this host does not implement.
std::optional<ParamKind> paramKindFromType(std::string_view ofxType);
/// The OpenFX parameter type name of a kind ("OfxParamTypeDouble", ...).
const char* paramTypeName(ParamKind kind);
/// The short kind name: double, integer, boolean, string, choice, stringChoice, pushButton, group, page.
const char* paramKindName(ParamKind kind);
/// Whether parameters of this kind hold a value.
bool kindHasValue(ParamKind kind);

/// One parameter: either a descriptor defined at describe-in-context (no value)
/// or a parameter of an effect instance (with a value), plus its property set.
/// Values carry no animation: the value at any time is the value.
class Param {
public:
    /// A descriptor with the host's default properties for its kind.
    Param(ParamKind kind, std::string name);
    /// An instance parameter: the descriptor's properties, the value its default.
    Param(const Param& descriptor, Instance& instance);
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;
    ~Param();

    const std::string& name() const { return name_; }
    ParamKind kind() const { return kind_; }
    PropertySet& properties() { return properties_; }
    const PropertySet& properties() const { return properties_; }
    /// The owning instance; null for a descriptor.
    Instance* instance() const { return instance_; }
    bool hasValue() const { return instance_ != nullptr && kindHasValue(kind_); }

    /// The current value; throws HostError for a descriptor or a kind without value.
    ParamValue value() const;
    /// Replaces the value without notifying anybody.
    void store(ParamValue value);
    /// A copy of a string value that stays valid as long as the parameter lives.
    const char* intern(const std::string& text);

    OfxParamHandle handle() { return reinterpret_cast<OfxParamHandle>(this); }
    /// The parameter behind a handle; null for a null handle or one that is not a live parameter.
    static Param* fromHandle(OfxParamHandle handle);

private:
    static constexpr std::uint32_t kMagic = 0x5041524d;
    std::uint32_t magic_ = kMagic;
    ParamKind kind_;
    std::string name_;
    PropertySet properties_;
    Instance* instance_ = nullptr;
    mutable std::mutex valueMutex_;
    ParamValue value_;
    std::set<std::string, std::less<>> interned_;
};

/// The parameters of an effect descriptor or instance in definition order,
/// with the parameter set's own property set.
class ParamSet {
public:
    /// An empty set of descriptors.
    ParamSet();
    /// An instance's parameters made from a context's descriptors.
    ParamSet(const ParamSet& descriptors, Instance& instance);
    ParamSet(const ParamSet&) = delete;
    ParamSet& operator=(const ParamSet&) = delete;
    ~ParamSet();

    /// Defines a descriptor; null when the name is already taken.
    Param* define(ParamKind kind, const std::string& name);
    Param* find(std::string_view name);
    const Param* find(std::string_view name) const;
    const std::vector<std::unique_ptr<Param>>& params() const { return params_; }
    PropertySet& properties() { return properties_; }
    /// The owning instance; null for a descriptor set.
    Instance* instance() const { return instance_; }

    OfxParamSetHandle handle() { return reinterpret_cast<OfxParamSetHandle>(this); }
    static ParamSet* fromHandle(OfxParamSetHandle handle);

private:
    static constexpr std::uint32_t kMagic = 0x50534554;
    std::uint32_t magic_ = kMagic;
    PropertySet properties_;
    Instance* instance_ = nullptr;
    std::vector<std::unique_ptr<Param>> params_;
};

} // namespace ofxhost
