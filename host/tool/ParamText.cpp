#include "ParamText.h"

#include <ofxhost/HostError.h>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace render {

using ofxhost::HostError;
using ofxhost::Param;
using ofxhost::ParamKind;
using ofxhost::ParamValue;

namespace {

template <class T> std::optional<T> number(std::string_view text)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

HostError misfit(const Param& param, std::string_view text, const std::string& expected)
{
    return HostError("parameter " + param.name() + " expects " + expected + ", not \"" + std::string(text) + "\"");
}

int choiceIndex(const Param& param, std::string_view text)
{
    if (const auto index = number<int>(text))
        return *index;
    const auto options = param.properties().values(kOfxParamPropChoiceOption);
    const auto& labels = std::get<std::vector<std::string>>(*options);
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == text)
            return static_cast<int>(i);
    std::string list;
    for (const auto& label : labels)
        list += (list.empty() ? "" : ", ") + ("\"" + label + "\"");
    throw misfit(param, text, "an option index or one of " + list);
}

} // namespace

ParamValue parseParamText(const Param& param, std::string_view text)
{
    switch (param.kind()) {
    case ParamKind::Double: {
        const auto value = number<double>(text);
        if (!value || !std::isfinite(*value))
            throw misfit(param, text, "a number");
        return *value;
    }
    case ParamKind::Integer: {
        const auto value = number<int>(text);
        if (!value)
            throw misfit(param, text, "an integer");
        return *value;
    }
    case ParamKind::Boolean:
        if (text == "true" || text == "false")
            return text == "true";
        throw misfit(param, text, "true or false");
    case ParamKind::Choice:
        return choiceIndex(param, text);
    case ParamKind::String:
    case ParamKind::StringChoice:
        return std::string(text);
    case ParamKind::PushButton:
    case ParamKind::Group:
    case ParamKind::Page:
        break;
    }
    throw HostError("parameter " + param.name() + " is a " + ofxhost::paramKindName(param.kind()) +
                    " and takes no value");
}

} // namespace render
