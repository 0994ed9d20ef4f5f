#include "ParamTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace render {

using ofxhost::CapturedParam;
using ofxhost::ParamKind;
using ofxhost::PropValues;
using Strings = std::vector<std::string>;

namespace {

constexpr std::size_t kColumns = 6;
using Row = std::array<std::string, kColumns>;

std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

/// The first value of a property as text; empty when the plug-in did not set it.
std::string firstValue(const CapturedParam& param, const char* property) {
    const ofxhost::CapturedProperty* entry = param.properties.find(property);
    if (entry == nullptr) return {};
    return std::visit(
        [&](const auto& list) -> std::string {
            using T = typename std::decay_t<decltype(list)>::value_type;
            if (list.empty()) return {};
            if constexpr (std::is_same_v<T, std::string>)
                return list.front();
            else if constexpr (std::is_same_v<T, int>)
                return param.kind == ParamKind::Boolean ? (list.front() != 0 ? "true" : "false")
                                                        : std::to_string(list.front());
            else if constexpr (std::is_same_v<T, double>)
                return numberText(list.front());
            else
                return {};
        },
        entry->values);
}

Strings stringsOf(const CapturedParam& param, const char* property) {
    const ofxhost::CapturedProperty* entry = param.properties.find(property);
    const auto* texts = entry != nullptr ? std::get_if<Strings>(&entry->values) : nullptr;
    return texts != nullptr ? *texts : Strings{};
}

/// Choices as `0 "label"` (choice) or `value "label"` (string choice), comma separated.
std::string choicesOf(const CapturedParam& param) {
    const Strings labels = stringsOf(param, kOfxParamPropChoiceOption);
    const Strings values = stringsOf(param, kOfxParamPropChoiceEnum);
    std::string text;
    for (std::size_t i = 0; i < std::max(labels.size(), values.size()); ++i) {
        const std::string value = i < values.size() ? values[i] : "";
        const std::string key = param.kind == ParamKind::Choice ? std::to_string(i) : value;
        text += (text.empty() ? "" : ", ") + key + (i < labels.size() ? " \"" + labels[i] + "\"" : "");
    }
    return text;
}

bool listed(const CapturedParam& param) {
    return ofxhost::kindHasValue(param.kind) && firstValue(param, kOfxParamPropSecret) != "1";
}

Row rowOf(const CapturedParam& param) {
    const std::string low = firstValue(param, kOfxParamPropMin);
    const std::string high = firstValue(param, kOfxParamPropMax);
    const std::string range = low.empty() && high.empty() ? "" : low + " .. " + high;
    const bool choice = param.kind == ParamKind::Choice || param.kind == ParamKind::StringChoice;
    return {param.name,
            firstValue(param, kOfxPropLabel),
            ofxhost::paramKindName(param.kind),
            firstValue(param, kOfxParamPropDefault),
            range,
            choice ? choicesOf(param) : ""};
}

/// Columns as seen on a terminal: UTF-8 continuation bytes take no room.
std::size_t displayWidth(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

void writeParamTable(std::ostream& out, const ofxhost::DescribeCapture& capture) {
    std::vector<Row> rows = {{"NAME", "LABEL", "KIND", "DEFAULT", "RANGE", "CHOICES"}};
    for (const auto& param : capture.params)
        if (listed(param)) rows.push_back(rowOf(param));
    std::array<std::size_t, kColumns> widths{};
    for (const auto& row : rows)
        for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], displayWidth(row[c]));
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            line += row[c];
            if (c + 1 < kColumns) line += std::string(widths[c] - displayWidth(row[c]) + 2, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

} // namespace render
