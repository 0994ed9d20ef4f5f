#include "ParamTable.h"

#include <framework/ModuleParamNames.h>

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

constexpr std::size_t kColumns = 5;
/// The longest hint shown; a longer one is cut at a word.
constexpr std::size_t kHintLength = 80;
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

/// A choice's options, one a line under its row: the index (a string
/// choice's value) and the label.
std::string choiceLines(const CapturedParam& param) {
    const Strings labels = stringsOf(param, kOfxParamPropChoiceOption);
    const Strings values = stringsOf(param, kOfxParamPropChoiceEnum);
    std::string lines;
    for (std::size_t i = 0; i < std::max(labels.size(), values.size()); ++i) {
        const std::string key = param.kind == ParamKind::Choice ? std::to_string(i)
                                : i < values.size()             ? values[i]
                                                                : "";
        const std::string label = i < labels.size() ? labels[i] : "";
        lines += "    " + key + (label.empty() || label == key ? "" : "  " + label) + "\n";
    }
    return lines;
}

/// Whether the parameter is a preset menu (of the whole look or a module),
/// whose options are the looks of the preset library.
bool presetMenu(const CapturedParam& param) {
    const std::string& name = param.name;
    return param.kind == ParamKind::StringChoice &&
           (name == PAVO::look_params::kPresetMenu ||
            name == PAVO::ModuleParamNames{std::string(PAVO::modulePrefix(name))}.presetMenu());
}

/// Parameters --set takes: values the host shows, and the DRT target, which
/// chooses the looks the preset menus offer.
bool listed(const CapturedParam& param) {
    return ofxhost::kindHasValue(param.kind) &&
           (firstValue(param, kOfxParamPropSecret) != "1" || param.name == PAVO::look_params::kDrtTarget);
}

/// The hint's first line, cut at a word to kHintLength characters.
std::string shortHint(const CapturedParam& param) {
    std::string hint = firstValue(param, kOfxParamPropHint);
    hint = hint.substr(0, hint.find('\n'));
    if (hint.size() <= kHintLength) return hint;
    const std::size_t cut = hint.rfind(' ', kHintLength - 3);
    return hint.substr(0, cut == std::string::npos ? kHintLength - 3 : cut) + "...";
}

bool listsChoices(const CapturedParam& param) {
    return (param.kind == ParamKind::Choice || param.kind == ParamKind::StringChoice) && !presetMenu(param);
}

/// The label, the hint when it says more, and how many choices there are (a
/// preset menu's: looks).
std::string descriptionOf(const CapturedParam& param) {
    const std::string label = firstValue(param, kOfxPropLabel);
    const std::string hint = shortHint(param);
    std::string text = label;
    if (!hint.empty() && hint != label) text += (text.empty() ? "" : ": ") + hint;
    const std::size_t options = stringsOf(param, kOfxParamPropChoiceOption).size();
    if (presetMenu(param)) text += " [" + std::to_string(options) + " looks]";
    if (listsChoices(param)) text += " [" + std::to_string(options) + " choices:]";
    return text;
}

Row rowOf(const CapturedParam& param) {
    const std::string low = firstValue(param, kOfxParamPropMin);
    const std::string high = firstValue(param, kOfxParamPropMax);
    const std::string range = low.empty() && high.empty() ? "" : low + " .. " + high;
    return {param.name, ofxhost::paramKindName(param.kind), firstValue(param, kOfxParamPropDefault), range,
            descriptionOf(param)};
}

/// Columns as seen on a terminal: UTF-8 continuation bytes take no room.
std::size_t displayWidth(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

void writeParamTable(std::ostream& out, const ofxhost::DescribeCapture& capture) {
    std::vector<Row> rows = {{"NAME", "KIND", "DEFAULT", "RANGE", "LABEL: HINT"}};
    std::vector<std::string> belowRows = {""};
    for (const auto& param : capture.params)
        if (listed(param)) {
            rows.push_back(rowOf(param));
            belowRows.push_back(listsChoices(param) ? choiceLines(param) : "");
        }
    std::array<std::size_t, kColumns> widths{};
    for (const auto& row : rows)
        for (std::size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], displayWidth(row[c]));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            line += rows[r][c];
            if (c + 1 < kColumns) line += std::string(widths[c] - displayWidth(rows[r][c]) + 2, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n' << belowRows[r];
    }
}

} // namespace render
