#include "presets/PresetRecords.h"

#include "presets/PresetFile.h"
#include "presets/TextNumbers.h"

#include <ofx/ofxParam.h>

#include <ctime>
#include <limits>

namespace PAVO {

namespace {
enum class MemberGroup { Text, Integer, Boolean };

MemberGroup groupOf(ParamKind kind) {
    switch (kind) {
    case ParamKind::Integer:
    case ParamKind::Choice:
        return MemberGroup::Integer;
    case ParamKind::Boolean:
        return MemberGroup::Boolean;
    case ParamKind::Double:
    case ParamKind::String:
    case ParamKind::StringChoice:
    case ParamKind::PushButton:
        break;
    }
    return MemberGroup::Text;
}

/// The parameter's default as member text.
std::string defaultText(const ParamEntry& e) {
    switch (e.kind) {
    case ParamKind::Double:
        return xmls::formatSixDecimals(static_cast<OFX::DoubleParam*>(e.param)->getDefault());
    case ParamKind::Integer:
        return std::to_string(static_cast<OFX::IntParam*>(e.param)->getDefault());
    case ParamKind::Choice:
        return std::to_string(static_cast<OFX::ChoiceParam*>(e.param)->getDefault());
    case ParamKind::Boolean:
        return static_cast<OFX::BooleanParam*>(e.param)->getDefault() ? "true" : "false";
    case ParamKind::String:
        return static_cast<OFX::StringParam*>(e.param)->getDefault();
    case ParamKind::StringChoice:
    case ParamKind::PushButton:
        break;
    }
    return "0.0";
}

std::string describeMember(const std::string& name, const std::string& text) {
    return "the value \"" + text + "\" of " + name;
}

double checkedDouble(const std::string& name, const std::string& text, const OFX::Param& param) {
    float value = 0.0f;
    switch (xmls::readLeadingFloat(text, value)) {
    case xmls::NumberRead::Ok:
        break;
    case xmls::NumberRead::NoNumber:
        throw PresetValueError(describeMember(name, text) + " is not a number");
    case xmls::NumberRead::OutOfRange:
        throw PresetValueError(describeMember(name, text) + " is out of range");
    }
    // Values are stored with six decimals and read in single precision: the
    // range is compared at that precision, so that a stored limit still fits.
    const float min =
        static_cast<float>(param.props().getDouble(kOfxParamPropMin, 0, -std::numeric_limits<double>::max()));
    const float max =
        static_cast<float>(param.props().getDouble(kOfxParamPropMax, 0, std::numeric_limits<double>::max()));
    if (value < min || value > max)
        throw PresetValueError(describeMember(name, text) + " is outside the range " + xmls::formatSixDecimals(min) +
                               " to " + xmls::formatSixDecimals(max));
    return static_cast<double>(value);
}

int32_t checkedInteger(const std::string& name, const xmls::xInt& member, const ParamEntry& e) {
    const int32_t value = member.value();
    int32_t min = std::numeric_limits<int32_t>::min(), max = std::numeric_limits<int32_t>::max();
    if (e.kind == ParamKind::Choice) {
        min = 0;
        max = e.param->props().getDimension(kOfxParamPropChoiceOption) - 1;
    } else {
        min = e.param->props().getInt(kOfxParamPropMin, 0, min);
        max = e.param->props().getInt(kOfxParamPropMax, 0, max);
    }
    if (value < min || value > max)
        throw PresetValueError(describeMember(name, member.text()) + " is outside the range " + std::to_string(min) +
                               " to " + std::to_string(max));
    return value;
}
} // namespace

ModulePreset::ModulePreset(const std::string& name) : name_(name) { setTypeName(name); }

bool ModulePreset::covers(const std::string& paramName, const ParamEntry& entry) const {
    return entry.flags.inPreset && paramName.rfind(name(), 0) == 0;
}

void ModulePreset::prepareMembers(const ParamMap& params) {
    std::map<std::string, std::string> defaults;
    for (const auto& [paramName, e] : params) {
        if (!covers(paramName, e)) continue;
        defaults[paramName] = defaultText(e);
        switch (groupOf(e.kind)) {
        case MemberGroup::Text:
            texts_[paramName];
            break;
        case MemberGroup::Integer:
            integers_[paramName];
            break;
        case MemberGroup::Boolean:
            booleans_[paramName];
            break;
        }
    }
    for (auto& [paramName, member] : texts_) bindMember(paramName, member, defaults[paramName]);
    for (auto& [paramName, member] : integers_) bindMember(paramName, member, defaults[paramName]);
    for (auto& [paramName, member] : booleans_) bindMember(paramName, member, defaults[paramName]);
}

void ModulePreset::captureValues(const ParamMap& params) {
    const OFXParamStore store(params);
    for (const auto& [paramName, e] : params) {
        if (!covers(paramName, e)) continue;
        switch (e.kind) {
        case ParamKind::Double:
            texts_[paramName].setText(xmls::formatSixDecimals(store.getDouble(paramName)));
            break;
        case ParamKind::String:
            texts_[paramName].setText(store.getString(paramName));
            break;
        case ParamKind::Integer:
        case ParamKind::Choice:
            integers_[paramName].setValue(store.getInt(paramName));
            break;
        case ParamKind::Boolean:
            booleans_[paramName].setValue(store.getBool(paramName));
            break;
        case ParamKind::StringChoice:
        case ParamKind::PushButton:
            break;
        }
    }
}

PresetValues ModulePreset::valuesToApply(const ParamMap& params) const {
    PresetValues values;
    for (const auto& [paramName, e] : params) {
        if (!covers(paramName, e) || paramName.find("_preset") != std::string::npos) continue;
        switch (e.kind) {
        case ParamKind::Double:
            values.emplace_back(paramName, checkedDouble(paramName, texts_.at(paramName).text(), *e.param));
            break;
        case ParamKind::String:
            values.emplace_back(paramName, texts_.at(paramName).text());
            break;
        case ParamKind::Integer:
        case ParamKind::Choice:
            values.emplace_back(paramName, checkedInteger(paramName, integers_.at(paramName), e));
            break;
        case ParamKind::Boolean:
            values.emplace_back(paramName, booleans_.at(paramName).value());
            break;
        case ParamKind::StringChoice:
        case ParamKind::PushButton:
            break;
        }
    }
    return values;
}

PluginPreset::PluginPreset() {
    bindMember("pluginName", pluginName_, "");
    bindMember("pluginVersionMajor", versionMajor_, "-1");
    bindMember("pluginVersionMinor", versionMinor_, "-1");
    bindMember("pluginVersionPatch", versionPatch_, "");
    bindMember("hostNameOnExport", hostName_, "");
    bindMember("OSTypeOnExport", osType_, "");
    bindMember("colorEngineVersion", colorEngineVersion_, "0");
    bindMember("dateAndTimeOfCreation", creationTime_, "");
}

void PluginPreset::setPluginInfo(const std::string& name, int major, int minor, int patch, const std::string& hostName,
                                 const std::string& osType, int colorEngineVersion) {
    pluginName_.setText(name);
    versionMajor_.setText(std::to_string(major));
    versionMinor_.setText(std::to_string(minor));
    versionPatch_.setText(std::to_string(patch));
    hostName_.setText(hostName);
    osType_.setText(osType);
    colorEngineVersion_.setValue(colorEngineVersion);
    creationTime_.setText(localTimeText("%Y-%m-%d %H:%M:%S"));
}

void PluginPreset::addModulePreset(ModulePreset& record) {
    modulePresets_.push_back(&record);
    bindObject(record.name(), record);
}

int32_t PluginPreset::majorVersion() const { return versionNumber(versionMajor_.text()); }
int32_t PluginPreset::minorVersion() const { return versionNumber(versionMinor_.text()); }

std::string localTimeText(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

} // namespace PAVO
