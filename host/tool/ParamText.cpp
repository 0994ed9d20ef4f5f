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

/// The words of a label, without those of a leading tag in brackets ("[PAVO] Soft" is "soft").
Strings untaggedWords(const std::string& label) {
    const bool tagged = label.starts_with('[') && label.find("] ") != std::string::npos;
    return wordsOf(tagged ? std::string_view(label).substr(label.find("] ") + 2) : std::string_view(label));
}

/// The options whose words are `wanted` exactly, or, when none is, those that
/// hold `wanted` in order.
std::vector<int> matchingChoices(const Strings& labels, const Strings& wanted) {
    std::vector<int> exact, holding;
    for (std::size_t i = 0; i < labels.size() && !wanted.empty(); ++i) {
        const Strings words = wordsOf(labels[i]);
        if (words == wanted || untaggedWords(labels[i]) == wanted) exact.push_back(static_cast<int>(i));
        if (holdsInOrder(words, wanted)) holding.push_back(static_cast<int>(i));
    }
    return exact.empty() ? holding : exact;
}

/// One option a line: its index, its label and a string choice's value.
std::string optionLines(const std::vector<int>& indices, const Strings& labels, const Strings& values) {
    std::string lines;
    for (const int i : indices) {
        const auto at = static_cast<std::size_t>(i);
        const std::string& label = at < labels.size() ? labels[at] : values[at];
        lines += "\n  " + std::to_string(i) + "  " + label;
        if (at < values.size() && values[at] != label) lines += "  (" + values[at] + ")";
    }
    return lines;
}

/// The error for a text that names no single option: the options it could
/// mean when it fits several, else every option.
UsageError notAChoice(const Param& param, std::string_view text, const Strings& labels, const Strings& values) {
    const std::vector<int> candidates = matchingChoices(labels, wordsOf(text));
    if (candidates.size() > 1)
        return UsageError("\"" + std::string(text) + "\" fits several choices of " + param.name() +
                          "; give one of them by its index or whole label:" + optionLines(candidates, labels, values));
    std::vector<int> every(std::max(labels.size(), values.size()));
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = static_cast<int>(i);
    return UsageError("\"" + std::string(text) + "\" is not one choice of " + param.name() +
                      "; give the index, the label or words of it:" + optionLines(every, labels, values));
}

/// The edit distance between two texts (insertions, deletions, substitutions), case ignored.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            const std::size_t next = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = row[j];
            row[j] = next;
        }
    }
    return row[b.size()];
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
    const std::vector<int> matching = matchingChoices(labels, wordsOf(text));
    return matching.size() == 1 ? matching.front() : -1;
}

Strings nearestNames(std::string_view name, const Strings& names) {
    // Near: a few letters off (a third of the name's length at most), or the
    // name within another, or another within it.
    const std::size_t most = std::max<std::size_t>(2, name.size() / 3);
    std::vector<std::pair<std::size_t, std::string>> near;
    for (const std::string& candidate : names) {
        const std::size_t distance = editDistance(name, candidate);
        const bool within = name.size() >= 4 && (candidate.find(name) != std::string::npos ||
                                                 name.find(candidate) != std::string_view::npos);
        if (distance <= most || within) near.emplace_back(distance, candidate);
    }
    std::sort(near.begin(), near.end());
    Strings nearest;
    for (std::size_t i = 0; i < near.size() && i < 3; ++i) nearest.push_back(near[i].second);
    return nearest;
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
