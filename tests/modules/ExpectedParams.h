#pragma once
// Expected parameter declarations, written from the product's parameter tables
// (never from the code's output). The describe tests compare what the host
// received with these rows; a field left empty is not compared.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace expected {

struct Param {
    std::string name;
    /// double, integer, boolean, string, choice, stringChoice, pushButton, group, page
    std::string kind;
    std::optional<std::string> label;
    std::optional<std::string> hint;
    /// The default as text: numbers as written in the tables ("0.5", "3"),
    /// booleans "true"/"false", strings and string-choice values verbatim,
    /// choices by index.
    std::optional<std::string> defaultValue;
    std::optional<double> min, max, displayMin, displayMax, increment;
    std::optional<bool> animates, enabled, secret, evaluateOnChange;
    std::optional<std::string> parent;                              ///< parent group ("" for none)
    std::optional<std::string> page;                                ///< page it is appended to
    std::vector<std::string> options;                               ///< choice labels, in order
    std::vector<std::pair<std::string, std::string>> stringOptions; ///< string choice {value, label}
};

/// Which host the rows are for.
enum class HostKind { Plain, FilmLight };

} // namespace expected
