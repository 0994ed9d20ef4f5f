#include "ofxsupport/Params.h"

#include "ofxsupport/Exceptions.h"
#include "ofxsupport/Host.h"

#include <cstring>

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

std::string text(const char* value) { return value ? std::string(value) : std::string(); }
} // namespace

void ParamDescriptor::setLabels(const std::string& label) const {
    props_.setString(kOfxPropLabel, label);
    props_.setString(kOfxPropShortLabel, label);
    props_.setString(kOfxPropLongLabel, label);
}

void ParamDescriptor::appendPageChild(const std::string& child) const {
    props_.setString(kOfxParamPropPageChild, child, props_.getDimension(kOfxParamPropPageChild));
}

ParamDescriptor ParamSetDescriptor::define(const char* type, const std::string& name) const {
    OfxPropertySetHandle props = nullptr;
    check(suite().paramDefine(handle_, type, name.c_str(), &props), "defining the parameter " + name);
    return ParamDescriptor(name, PropertySet(props));
}

double DoubleParam::getValue() const { return getValueOf<double>(handle_, name_); }
double DoubleParam::getValueAtTime(double t) const { return getValueAtTimeOf<double>(handle_, t, name_); }
void DoubleParam::setValue(double v) const { check(suite().paramSetValue(handle_, v), "setting " + name_); }

int IntParam::getValue() const { return getValueOf<int>(handle_, name_); }
int IntParam::getValueAtTime(double t) const { return getValueAtTimeOf<int>(handle_, t, name_); }
void IntParam::setValue(int v) const { check(suite().paramSetValue(handle_, v), "setting " + name_); }

bool BooleanParam::getValue() const { return getValueOf<int>(handle_, name_) != 0; }
bool BooleanParam::getValueAtTime(double t) const { return getValueAtTimeOf<int>(handle_, t, name_) != 0; }
void BooleanParam::setValue(bool v) const {
    check(suite().paramSetValue(handle_, static_cast<int>(v)), "setting " + name_);
}

int ChoiceParam::getValue() const { return getValueOf<int>(handle_, name_); }
int ChoiceParam::getValueAtTime(double t) const { return getValueAtTimeOf<int>(handle_, t, name_); }
void ChoiceParam::setValue(int v) const { check(suite().paramSetValue(handle_, v), "setting " + name_); }

std::string StrChoiceParam::getValue() const { return text(getValueOf<char*>(handle_, name_)); }
std::string StrChoiceParam::getValueAtTime(double t) const {
    return text(getValueAtTimeOf<char*>(handle_, t, name_));
}
void StrChoiceParam::setValue(const std::string& v) const {
    check(suite().paramSetValue(handle_, v.c_str()), "setting " + name_);
}
void StrChoiceParam::setOptions(const std::vector<std::string>& values,
                                const std::vector<std::string>& labels) const {
    props_.setStrings(kOfxParamPropChoiceEnum, values);
    props_.setStrings(kOfxParamPropChoiceOption, labels);
}

std::string StringParam::getValue() const { return text(getValueOf<char*>(handle_, name_)); }
std::string StringParam::getValueAtTime(double t) const { return text(getValueAtTimeOf<char*>(handle_, t, name_)); }
void StringParam::setValue(const std::string& v) const {
    check(suite().paramSetValue(handle_, v.c_str()), "setting " + name_);
}

std::string ParamSet::paramType(const std::string& name) const {
    OfxParamHandle handle = nullptr;
    OfxPropertySetHandle props = nullptr;
    if (suite().paramGetHandle(handle_, name.c_str(), &handle, &props) != kOfxStatOK) return {};
    return PropertySet(props).getString(kOfxParamPropType, 0, "");
}

Param* ParamSet::fetchTyped(const std::string& name, const char* type, Maker make) {
    auto found = params_.find(name);
    if (found == params_.end()) {
        OfxParamHandle handle = nullptr;
        OfxPropertySetHandle props = nullptr;
        check(suite().paramGetHandle(handle_, name.c_str(), &handle, &props), "fetching the parameter " + name);
        found = params_.emplace(name, make(handle, name, PropertySet(props))).first;
    }
    const std::string actual = found->second->props().getString(kOfxParamPropType, 0, "");
    if (actual != type)
        throw Exception::Suite(kOfxStatErrValue, "fetching the parameter " + name + " as " + type + " (it is " +
                                                     actual + ")");
    return found->second.get();
}

void ParamSet::beginEditBlock(const std::string& name) const {
    check(suite().paramEditBegin(handle_, name.c_str()), "opening the undo block " + name);
}
void ParamSet::endEditBlock() const { check(suite().paramEditEnd(handle_), "closing an undo block"); }

} // namespace OFX
