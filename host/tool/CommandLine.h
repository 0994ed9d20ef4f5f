#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace render {

/// A command line that cannot be understood; the text says why.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

/// Everything tessaline-render was asked to do.
struct Options {
    bool help = false;
    bool describe = false;
    bool filmLight = false;
    std::optional<std::filesystem::path> bundle;
    /// --set NAME=VALUE in command-line order.
    std::vector<std::pair<std::string, std::string>> sets;
    double time = 0.0;
    double renderScale = 1.0;
    bool thumbnail = false;
    std::optional<double> vramBytes;
    bool cpuHost = false;
    std::optional<std::filesystem::path> beforeAfter;
    /// An image file or "builtin:chart".
    std::string input;
    std::filesystem::path output;
};

/// Reads the arguments after the program name; throws UsageError.
Options parseCommandLine(const std::vector<std::string>& arguments);

/// The help text.
std::string usageText();

} // namespace render
