#pragma once

#include <map>
#include <string>

namespace PAVO {

/// The display rendering targets built-in looks are graded for: key → label,
/// in key order.
inline const std::map<std::string, std::string>& drtTargets() {
    static const std::map<std::string, std::string> targets{
        {"aces13", "ACES 1.3"},
        {"aces20", "ACES 2.0"},
        {"rcm", "DaVinci RCM"},
    };
    return targets;
}

/// The target preset menus start with.
inline constexpr const char* kDefaultDrtTarget = "aces20";

} // namespace PAVO
