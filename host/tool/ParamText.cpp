#include "ParamText.h"

#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace render {

using ofxhost::Param;
using ofxhost::ParamKind;
using ofxhost::ParamValue;
using Strings = std::vector<std::string>;

namespace {

template <class T>
std::optional<T> number(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

UsageError misfit(const Param& param, std::string_view text, const std::string& expected) {
    return UsageError("parameter " + param.name() + " expects " + expected + ", not \"" + std::string(text) + "\"");
}

/// Lower-case runs of letters and digits.
Strings wordsOf(std::string_view text) {
    Strings words;
    std::string word;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

/// Whether every word of `wanted` appears in `words`, in order.
bool holdsInOrder(const Strings& words, const Strings& wanted) {
    auto at = words.begin();
    for (const auto& word : wanted) {
        at = std::find(at, words.end(), word);
        if (at == words.end()) return false;
        ++at;
    }
    return true;
}

/// The error for a text that names no single option, with every option listed.
UsageError notAChoice(const Param& param, std::string_view text, const Strings& labels, const Strings& values) {
    std::string message = "\"" + std::string(text) + "\" is not one choice of " + param.name() +
                          "; give the index, the label or words of it:";
    for (std::size_t i = 0; i < std::max(labels.size(), values.size()); ++i) {
        const std::string& label = i < labels.size() ? labels[i] : values[i];
        message += "\n  " + std::to_string(i) + "  " + label;
        if (i < values.size() && values[i] != label) message += "  (" + values[i] + ")";
    }
    return UsageError(message);
}

} // namespace

Strings stringsOf(const Param& param, const char* property) {
    const auto values = param.properties().values(property);
    const auto* texts = values ? std::get_if<Strings>(&*values) : nullptr;
    return texts != nullptr ? *texts : Strings{};
}

int findChoice(const Strings& labels, std::string_view text) {
    if (const auto index = number<int>(text))
        return *index >= 0 && static_cast<std::size_t>(*index) < labels.size() ? *index : -1;
    if (const auto exact = std::find(labels.begin(), labels.end(), text); exact != labels.end())
        return static_cast<int>(exact - labels.begin());
    const Strings wanted = wordsOf(text);
    int found = -1;
    for (std::size_t i = 0; i < labels.size() && !wanted.empty(); ++i) {
        if (!holdsInOrder(wordsOf(labels[i]), wanted)) continue;
        if (found >= 0) return -1;
        found = static_cast<int>(i);
    }
    return found;
}

ParamValue parseParamText(const Param& param, std::string_view text) {
    switch (param.kind()) {
    case ParamKind::Double: {
        const auto value = number<double>(text);
        if (!value || !std::isfinite(*value)) throw misfit(param, text, "a number");
        return *value;
    }
    case ParamKind::Integer: {
        const auto value = number<int>(text);
        if (!value) throw misfit(param, text, "an integer");
        return *value;
    }
    case ParamKind::Boolean:
        if (text == "true" || text == "false") return text == "true";
        throw misfit(param, text, "true or false");
    case ParamKind::Choice: {
        const Strings labels = stringsOf(param, kOfxParamPropChoiceOption);
        const int index = findChoice(labels, text);
        if (index < 0) throw notAChoice(param, text, labels, {});
        return index;
    }
    case ParamKind::StringChoice: {
        const Strings values = stringsOf(param, kOfxParamPropChoiceEnum);
        if (std::find(values.begin(), values.end(), text) != values.end()) return std::string(text);
        const Strings labels = stringsOf(param, kOfxParamPropChoiceOption);
        const int index = findChoice(labels, text);
        if (index < 0 || static_cast<std::size_t>(index) >= values.size())
            throw notAChoice(param, text, labels, values);
        return values[static_cast<std::size_t>(index)];
    }
    case ParamKind::String:
        return std::string(text);
    case ParamKind::PushButton:
    case ParamKind::Group:
    case ParamKind::Page:
        break;
    }
    throw UsageError("parameter " + param.name() + " is a " + ofxhost::paramKindName(param.kind()) +
                     " and takes no value");
}

} // namespace render
