/*
 * Wraps the host's parameter suite for describing and using parameters. A string choice is
 * described natively when the host supports it; otherwise it becomes a plain choice with the
 * labels plus a hidden, non-animating string parameter with a "_text" suffix that holds the chosen
 * value, and the option values are remembered process-wide under the choice's name. At instance
 * time ParamSet fetches and caches typed wrappers, checking the host's type on each fetch, and
 * followParamChange keeps the hidden text in step with the chosen index.
 */
#include "ofxsupport/Params.h"

#include "ofxsupport/Exceptions.h"
#include "ofxsupport/Host.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace OFX {

namespace {
const OfxParameterSuiteV1& suite() {
    const OfxParameterSuiteV1* s = hostSuites().parameter;
    if (!s) throw Exception::HostInadequate("the host's parameter suite is not available");
    return *s;
}

void check(OfxStatus status, const std::string& what) { Exception::throwSuiteStatus(status, what); }

template <typename T>
T getValueOf(OfxParamHandle handle, const std::string& name) {
    // The value is zero-initialised and its address handed to the host to fill; T must match the
    // parameter: int for booleans and choices, char* for strings.
    T value{};
    check(suite().paramGetValue(handle, &value), "getting the value of " + name);
    return value;
}

template <typename T>
T getValueAtTimeOf(OfxParamHandle handle, double time, const std::string& name) {
    T value{};
    check(suite().paramGetValueAtTime(handle, time, &value), "getting the value of " + name);
    return value;
}

// A null string from the host becomes an empty string; otherwise its characters are copied.
std::string text(const char* value) { return value ? std::string(value) : std::string(); }

constexpr const char* kStringChoiceTextSuffix = "_text";

/// The option values of the string choices held as plain choices, as
/// described: a plain choice has labels only, and instances start from these.
class DescribedChoiceValues {
public:
    // Guarded by a mutex so the map can be used from several threads; describing the same name
    // again replaces its values.
    void remember(const std::string& name, const std::vector<std::string>& values) {
        std::lock_guard lock(mutex_);
        values_[name] = values;
    }
    std::vector<std::string> of(const std::string& name) const {
        std::lock_guard lock(mutex_);
        const auto found = values_.find(name);
        // A name never remembered gives no values, returned as a copy.
        return found == values_.end() ? std::vector<std::string>{} : found->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> values_;
};

DescribedChoiceValues& describedChoiceValues() {
    static DescribedChoiceValues values;
    return values;
}

int optionIndex(const std::vector<std::string>& values, const std::string& value) {
    const auto found = std::find(values.begin(), values.end(), value);
    // Gives -1 when absent; with duplicates the first position wins.
    return found == values.end() ? -1 : static_cast<int>(found - values.begin());
}
} // namespace

bool hostSupportsStringChoice() { return hostSuites().description.supportsStringChoice; }

std::string stringChoiceTextName(const std::string& name) { return name + kStringChoiceTextSuffix; }

void ParamDescriptor::setLabels(const std::string& label) const {
    props_.setString(kOfxPropLabel, label);
    props_.setString(kOfxPropShortLabel, label);
    props_.setString(kOfxPropLongLabel, label);
}

void ParamDescriptor::appendPageChild(const std::string& child) const {
    // Appends, as the index is the current count of page children.
    props_.setString(kOfxParamPropPageChild, child, props_.getDimension(kOfxParamPropPageChild));
}

ParamDescriptor ParamSetDescriptor::define(const char* type, const std::string& name) const {
    OfxPropertySetHandle props = nullptr;
    check(suite().paramDefine(handle_, type, name.c_str(), &props), "defining the parameter " + name);
    return ParamDescriptor(name, PropertySet(props));
}

ParamDescriptor ParamSetDescriptor::defineStringChoice(const std::string& name, const std::vector<std::string>& values,
                                                       const std::vector<std::string>& labels,
                                                       const std::string& defaultValue) const {
    if (hostSupportsStringChoice()) {
        ParamDescriptor d = define(kOfxParamTypeStrChoice, name);
        d.props().setStrings(kOfxParamPropChoiceEnum, values);
        d.props().setStrings(kOfxParamPropChoiceOption, labels);
        d.props().setString(kOfxParamPropDefault, defaultValue);
        return d;
    }
    // The hidden text parameter carries the actual value; it is defined before the choice, kept
    // secret, not animated and not evaluated on change.
    const ParamDescriptor text = define(kOfxParamTypeString, stringChoiceTextName(name));
    text.props().setString(kOfxParamPropDefault, defaultValue);
    text.setSecret(true);
    text.setAnimates(false);
    text.setEvaluateOnChange(false);
    describedChoiceValues().remember(name, values);
    ParamDescriptor d = define(kOfxParamTypeChoice, name);
    d.props().setStrings(kOfxParamPropChoiceOption, labels);
    // The default index is the default value's place among the values, or 0 when absent: values
    // {"a", "b", "c"} with default "b" give 1, default "z" gives 0.
    d.props().setInt(kOfxParamPropDefault, std::max(optionIndex(values, defaultValue), 0));
    return d;
}

double DoubleParam::getValue() const { return getValueOf<double>(handle_, name_); }
double DoubleParam::getValueAtTime(double t) const { return getValueAtTimeOf<double>(handle_, t, name_); }
void DoubleParam::setValue(double v) const { check(suite().paramSetValue(handle_, v), "setting " + name_); }

int IntParam::getValue() const { return getValueOf<int>(handle_, name_); }
int IntParam::getValueAtTime(double t) const { return getValueAtTimeOf<int>(handle_, t, name_); }
void IntParam::setValue(int v) const { check(suite().paramSetValue(handle_, v), "setting " + name_); }

// Booleans travel as int; any non-zero value is true.
bool BooleanParam::getValue() const { return getValueOf<int>(handle_, name_) != 0; }
bool BooleanParam::getValueAtTime(double t) const { return getValueAtTimeOf<int>(handle_, t, name_) != 0; }
void BooleanParam::setValue(bool v) const {
    check(suite().paramSetValue(handle_, static_cast<int>(v)), "setting " + name_);
}

int ChoiceParam::getValue() const { return getValueOf<int>(handle_, name_); }
int ChoiceParam::getValueAtTime(double t) const { return getValueAtTimeOf<int>(handle_, t, name_); }
void ChoiceParam::setValue(int v) const { check(suite().paramSetValue(handle_, v), "setting " + name_); }

StrChoiceParam::StrChoiceParam(OfxParamHandle handle, std::string name, PropertySet props, OfxParamHandle textHandle,
                               std::vector<std::string> values)
    : Param(handle, std::move(name), props), textHandle_(textHandle), values_(std::move(values)) {}

std::string StrChoiceParam::getValue() const {
    // When heldAsChoice, the value comes from the hidden text, not from the index.
    return text(getValueOf<char*>(heldAsChoice() ? textHandle_ : handle_, name_));
}
std::string StrChoiceParam::getValueAtTime(double t) const {
    return text(getValueAtTimeOf<char*>(heldAsChoice() ? textHandle_ : handle_, t, name_));
}
void StrChoiceParam::setValue(const std::string& v) const {
    if (!heldAsChoice()) {
        check(suite().paramSetValue(handle_, v.c_str()), "setting " + name_);
        return;
    }
    const int index = optionIndex(values_, v);
    // A value that is not one of the options makes check throw with kOfxStatErrValue before
    // anything is written.
    if (index < 0) check(kOfxStatErrValue, "setting " + name_ + " to \"" + v + "\", which is not one of its options");
    // The text that getValue reads is written first, then the index the menu shows.
    check(suite().paramSetValue(textHandle_, v.c_str()), "setting " + name_);
    check(suite().paramSetValue(handle_, index), "setting " + name_);
}
void StrChoiceParam::setOptions(const std::vector<std::string>& values, const std::vector<std::string>& labels) const {
    if (!heldAsChoice()) {
        props_.setStrings(kOfxParamPropChoiceEnum, values);
        props_.setStrings(kOfxParamPropChoiceOption, labels);
        return;
    }
    // Held as a choice, the new values replace the kept ones and only the labels reach the host.
    values_ = values;
    props_.setStrings(kOfxParamPropChoiceOption, labels);
    // The menu shows the kept text again at its new place among the options.
    const int index = optionIndex(values_, getValue());
    // Example: options {"a", "b"} with text "b" at index 1, replaced by {"b", "c"}, move the index
    // to 0; a text missing from the new options leaves the index unchanged.
    if (index >= 0 && index != getValueOf<int>(handle_, name_))
        check(suite().paramSetValue(handle_, index), "setting " + name_);
}
void StrChoiceParam::followChosenOption() const {
    const int index = getValueOf<int>(handle_, name_);
    // An index outside the kept values, as when none were remembered, changes nothing.
    if (index < 0 || index >= static_cast<int>(values_.size())) return;
    const std::string& chosen = values_[static_cast<std::size_t>(index)];
    if (chosen != getValue()) check(suite().paramSetValue(textHandle_, chosen.c_str()), "setting " + name_);
}

std::string StringParam::getValue() const { return text(getValueOf<char*>(handle_, name_)); }
std::string StringParam::getValueAtTime(double t) const { return text(getValueAtTimeOf<char*>(handle_, t, name_)); }
void StringParam::setValue(const std::string& v) const {
    check(suite().paramSetValue(handle_, v.c_str()), "setting " + name_);
}

std::string ParamSet::paramType(const std::string& name) const {
    OfxParamHandle handle = nullptr;
    OfxPropertySetHandle props = nullptr;
    // A failed lookup gives an empty string instead of throwing.
    if (suite().paramGetHandle(handle_, name.c_str(), &handle, &props) != kOfxStatOK) return {};
    return PropertySet(props).getString(kOfxParamPropType, 0, "");
}

Param* ParamSet::fetchTyped(const std::string& name, const char* type, const Maker& make) {
    auto found = params_.find(name);
    if (found == params_.end()) {
        OfxParamHandle handle = nullptr;
        OfxPropertySetHandle props = nullptr;
        check(suite().paramGetHandle(handle_, name.c_str(), &handle, &props), "fetching the parameter " + name);
        // The maker runs only on the first fetch of a name; later fetches reuse the cached
        // wrapper.
        found = params_.emplace(name, make(handle, name, PropertySet(props))).first;
    }
    const std::string actual = found->second->props().getString(kOfxParamPropType, 0, "");
    // The type is checked on every fetch, so fetching a double parameter as an int throws with
    // kOfxStatErrValue.
    if (actual != type)
        throw Exception::Suite(kOfxStatErrValue,
                               "fetching the parameter " + name + " as " + type + " (it is " + actual + ")");
    return found->second.get();
}

StrChoiceParam* ParamSet::fetchChoiceHeldStringChoice(const std::string& name) {
    return static_cast<StrChoiceParam*>(
        fetchTyped(name, kOfxParamTypeChoice, [this](OfxParamHandle h, const std::string& n, PropertySet p) {
            const std::string textName = stringChoiceTextName(n);
            OfxParamHandle textHandle = nullptr;
            OfxPropertySetHandle textProps = nullptr;
            check(suite().paramGetHandle(handle_, textName.c_str(), &textHandle, &textProps),
                  "fetching the parameter " + textName);
            return std::unique_ptr<Param>(new StrChoiceParam(h, n, p, textHandle, describedChoiceValues().of(n)));
        }));
}

bool ParamSet::followParamChange(const std::string& name) {
    const auto held = [&](const std::string& choiceName) -> const StrChoiceParam* {
        const auto found = params_.find(choiceName);
        const auto* choice =
            found == params_.end() ? nullptr : dynamic_cast<const StrChoiceParam*>(found->second.get());
        return choice && choice->heldAsChoice() ? choice : nullptr;
    };
    // A change to a cached choice that is heldAsChoice copies its chosen option into the hidden
    // text; parameters never fetched into the cache are not seen.
    if (const StrChoiceParam* choice = held(name)) choice->followChosenOption();
    const std::size_t suffix = std::char_traits<char>::length(kStringChoiceTextSuffix);
    // Returns false only for a change to the "_text" companion of a cached, held choice, such as
    // "mode_text" when "mode" is held; every other name gives true. The length test keeps a bare
    // "_text" from matching an empty choice name.
    return !(name.size() > suffix && name.ends_with(kStringChoiceTextSuffix) &&
             held(name.substr(0, name.size() - suffix)));
}

// Opens a host undo block that pairs with endEditBlock.
void ParamSet::beginEditBlock(const std::string& name) const {
    check(suite().paramEditBegin(handle_, name.c_str()), "opening the undo block " + name);
}
void ParamSet::endEditBlock() const { check(suite().paramEditEnd(handle_), "closing an undo block"); }

} // namespace OFX
