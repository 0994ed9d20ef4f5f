#pragma once

#include "ofxsupport/PropertySet.h"

#include <ofx/ofxParam.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace OFX {

/// One parameter, group or page being described; thin typed access to its
/// descriptor property set.
class ParamDescriptor {
public:
    ParamDescriptor(std::string name, PropertySet props) : name_(std::move(name)), props_(props) {}

    const std::string& name() const { return name_; }
    const PropertySet& props() const { return props_; }

    /// Label, short label and long label.
    void setLabels(const std::string& label) const;
    void setLabel(const std::string& label) const { props_.setString(kOfxPropLabel, label); }
    void setHint(const std::string& hint) const { props_.setString(kOfxParamPropHint, hint); }
    void setScriptName(const std::string& name) const { props_.setString(kOfxParamPropScriptName, name); }
    void setParent(const std::string& group) const { props_.setString(kOfxParamPropParent, group); }
    void setEnabled(bool on) const { props_.setInt(kOfxParamPropEnabled, on); }
    void setAnimates(bool on) const { props_.setInt(kOfxParamPropAnimates, on); }
    void setSecret(bool on) const { props_.setInt(kOfxParamPropSecret, on); }
    void setEvaluateOnChange(bool on) const { props_.setInt(kOfxParamPropEvaluateOnChange, on); }
    /// Appends a child (a parameter name or a page skip) to a page.
    void appendPageChild(const std::string& child) const;

private:
    std::string name_;
    PropertySet props_;
};

/// Whether the host has string choices (read at load).
bool hostSupportsStringChoice();

/// The name of the secret string parameter that keeps a string choice's value
/// on a host without string choices.
std::string stringChoiceTextName(const std::string& name);

/// The parameter set of an effect descriptor.
class ParamSetDescriptor {
public:
    ParamSetDescriptor() = default;
    explicit ParamSetDescriptor(OfxParamSetHandle handle) : handle_(handle) {}

    /// Defines a parameter of an OpenFX parameter type; throws on a host refusal.
    ParamDescriptor define(const char* type, const std::string& name) const;
    /// Defines a string choice with its options (values and their labels) and
    /// default value. A host without string choices gets a plain choice of the
    /// same name and labels instead, with a secret string parameter
    /// (`stringChoiceTextName`) keeping the value text: a saved project then
    /// finds its option again after the options changed.
    ParamDescriptor defineStringChoice(const std::string& name, const std::vector<std::string>& values,
                                       const std::vector<std::string>& labels, const std::string& defaultValue) const;

private:
    OfxParamSetHandle handle_ = nullptr;
};

/// A parameter of an effect instance.
class Param {
public:
    Param(OfxParamHandle handle, std::string name, PropertySet props)
        : handle_(handle), name_(std::move(name)), props_(props) {}
    virtual ~Param() = default;

    const std::string& name() const { return name_; }
    const PropertySet& props() const { return props_; }
    OfxParamHandle handle() const { return handle_; }

    void setEnabled(bool on) const { props_.setInt(kOfxParamPropEnabled, on); }
    bool enabled() const { return props_.getInt(kOfxParamPropEnabled, 0, 1) != 0; }
    void setLabel(const std::string& label) const { props_.setString(kOfxPropLabel, label); }
    std::string label() const { return props_.getString(kOfxPropLabel, 0, ""); }

protected:
    OfxParamHandle handle_;
    std::string name_;
    PropertySet props_;
};

class DoubleParam : public Param {
public:
    using Param::Param;
    static constexpr const char* kType = kOfxParamTypeDouble;
    double getValue() const;
    double getValueAtTime(double time) const;
    void setValue(double value) const;
    double getDefault() const { return props_.getDouble(kOfxParamPropDefault); }
};

class IntParam : public Param {
public:
    using Param::Param;
    static constexpr const char* kType = kOfxParamTypeInteger;
    int getValue() const;
    int getValueAtTime(double time) const;
    void setValue(int value) const;
    int getDefault() const { return props_.getInt(kOfxParamPropDefault); }
};

class BooleanParam : public Param {
public:
    using Param::Param;
    static constexpr const char* kType = kOfxParamTypeBoolean;
    bool getValue() const;
    bool getValueAtTime(double time) const;
    void setValue(bool value) const;
    bool getDefault() const { return props_.getInt(kOfxParamPropDefault) != 0; }
};

/// A choice: the value is the option index.
class ChoiceParam : public Param {
public:
    using Param::Param;
    static constexpr const char* kType = kOfxParamTypeChoice;
    int getValue() const;
    int getValueAtTime(double time) const;
    void setValue(int value) const;
    int getDefault() const { return props_.getInt(kOfxParamPropDefault); }
};

/// A string choice: the value is the option's value text. On a host without
/// string choices the host holds a plain choice and a secret text parameter;
/// this class maps between them, so callers see a string choice either way.
class StrChoiceParam : public Param {
public:
    using Param::Param;
    /// A string choice held as a plain choice `handle` and the text parameter `textHandle`.
    StrChoiceParam(OfxParamHandle handle, std::string name, PropertySet props, OfxParamHandle textHandle,
                   std::vector<std::string> values);
    static constexpr const char* kType = kOfxParamTypeStrChoice;
    std::string getValue() const;
    std::string getValueAtTime(double time) const;
    /// Throws `Exception::Suite` when the value is not among the options.
    void setValue(const std::string& value) const;
    /// Replaces the options: values and their labels, in order.
    void setOptions(const std::vector<std::string>& values, const std::vector<std::string>& labels) const;

    /// Whether the host holds it as a plain choice.
    bool heldAsChoice() const { return textHandle_ != nullptr; }
    /// After the user chose an option of the plain choice: its text follows.
    void followChosenOption() const;

private:
    OfxParamHandle textHandle_ = nullptr;
    mutable std::vector<std::string> values_;
};

class StringParam : public Param {
public:
    using Param::Param;
    static constexpr const char* kType = kOfxParamTypeString;
    std::string getValue() const;
    std::string getValueAtTime(double time) const;
    void setValue(const std::string& value) const;
    std::string getDefault() const { return props_.getString(kOfxParamPropDefault); }
};

class PushButtonParam : public Param {
public:
    using Param::Param;
    static constexpr const char* kType = kOfxParamTypePushButton;
};

class GroupParam : public Param {
public:
    using Param::Param;
    static constexpr const char* kType = kOfxParamTypeGroup;
};

class PageParam : public Param {
public:
    using Param::Param;
    static constexpr const char* kType = kOfxParamTypePage;
};

/// The parameters of an effect instance, fetched by name and kept for the
/// instance's life.
class ParamSet {
public:
    explicit ParamSet(OfxParamSetHandle handle) : handle_(handle) {}
    virtual ~ParamSet() = default;
    ParamSet(const ParamSet&) = delete;
    ParamSet& operator=(const ParamSet&) = delete;

    /// The parameter `name` of type T. Throws `Exception::Suite` when the host
    /// has no such parameter or it is of another kind.
    template <typename T>
    T* fetchParam(const std::string& name) {
        if constexpr (std::is_same_v<T, StrChoiceParam>)
            if (!hostSupportsStringChoice()) return fetchChoiceHeldStringChoice(name);
        return static_cast<T*>(fetchTyped(name, T::kType, [](OfxParamHandle h, const std::string& n, PropertySet p) {
            return std::unique_ptr<Param>(new T(h, n, p));
        }));
    }

    /// The OpenFX type of a parameter the host has, or an empty text.
    std::string paramType(const std::string& name) const;

    /// Keeps a string choice held as a plain choice in step after a change of
    /// `name`. Returns false when `name` is such a choice's secret text, a
    /// change the effect has no reason to hear about.
    bool followParamChange(const std::string& name);

    /// Opens and closes a host undo block.
    void beginEditBlock(const std::string& name) const;
    void endEditBlock() const;

    OfxParamSetHandle paramSetHandle() const { return handle_; }

private:
    using Maker = std::function<std::unique_ptr<Param>(OfxParamHandle, const std::string&, PropertySet)>;
    Param* fetchTyped(const std::string& name, const char* type, const Maker& make);
    StrChoiceParam* fetchChoiceHeldStringChoice(const std::string& name);

    OfxParamSetHandle handle_;
    std::map<std::string, std::unique_ptr<Param>> params_;
};

} // namespace OFX
