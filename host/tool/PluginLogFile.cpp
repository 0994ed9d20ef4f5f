#include "PluginLogFile.h"

#include <cstdlib>
#include <fstream>

namespace render {

namespace fs = std::filesystem;

namespace {

/// The product's folder name: "Tessaline" and the major and minor version digits.
std::string productFolder() {
    std::string folder = "Tessaline";
    for (const char c : std::string_view(TESSALINE_VERSION).substr(0, std::string_view(TESSALINE_VERSION).rfind('.')))
        if (c != '.') folder += c;
    return folder;
}

std::optional<fs::path> dataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') return fs::path(xdg);
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return fs::path(home) / ".local" / "share";
    return std::nullopt;
}

} // namespace

std::optional<fs::path> pluginLogFile() {
    const std::optional<fs::path> home = dataHome();
    if (!home) return std::nullopt;
    const std::string product = productFolder();
    const fs::path folder = *home / "PAVO" / product / "log";
    std::error_code error;
    std::optional<fs::path> newest;
    fs::file_time_type newestTime;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("PAVO_" + product + "_") || !name.ends_with(".log") || !entry.is_regular_file(error))
            continue;
        const fs::file_time_type written = entry.last_write_time(error);
        if (!error && (!newest || written > newestTime)) newest = entry.path(), newestTime = written;
    }
    return newest;
}

std::string pluginLogReason(const std::string& lead) {
    const std::optional<fs::path> log = pluginLogFile();
    if (!log) return "";
    std::ifstream file(*log);
    std::string reason;
    for (std::string line; std::getline(file, line);)
        if (const auto at = line.find(lead); at != std::string::npos) reason = line.substr(at + lead.size());
    if (reason.empty()) return "; the plug-in's log: " + log->string();
    return "; the plug-in's log (" + log->string() + ") says: " + reason;
}

} // namespace render
