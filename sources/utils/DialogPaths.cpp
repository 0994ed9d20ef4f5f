#include "utils/DialogPaths.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace PAVO {

namespace {

// The pickers run on the dialog thread while host threads may load the file,
// so the process-wide memory is guarded by one mutex.
struct DialogPathMemory {
    std::mutex mutex;
    std::string filePath;
    std::map<std::string, std::string> folders;
};

DialogPathMemory& memory() {
    static DialogPathMemory instance;
    return instance;
}

void writeFile(const DialogPathMemory& state) {
    if (state.filePath.empty()) return;
    std::ofstream file(state.filePath, std::ios::out | std::ios::trunc);
    if (!file.is_open()) return;
    for (const auto& [id, folder] : state.folders) file << id << '=' << folder << '\n';
}

} // namespace

void loadDialogPaths(const std::string& userFolder) {
    DialogPathMemory& state = memory();
    std::lock_guard lock(state.mutex);
    // Without a user folder nothing is remembered across processes.
    state.filePath = userFolder.empty() ? "" : userFolder + "config/dialog_paths.conf";
    state.folders.clear();
    if (state.filePath.empty()) return;
    std::ifstream file(state.filePath);
    std::string line;
    while (std::getline(file, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        state.folders[line.substr(0, equals)] = line.substr(equals + 1);
    }
}

std::string initialDialogFolder(const std::string& dialogId) {
    DialogPathMemory& state = memory();
    {
        std::lock_guard lock(state.mutex);
        const auto found = state.folders.find(dialogId);
        if (found != state.folders.end()) return found->second;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

void rememberDialogFolder(const std::string& dialogId, const std::string& chosenPath) {
    // Both separators are accepted so that paths typed in either form keep their folder.
    const auto separator = chosenPath.find_last_of("/\\");
    if (separator == std::string::npos) return;
    DialogPathMemory& state = memory();
    std::lock_guard lock(state.mutex);
    state.folders[dialogId] = chosenPath.substr(0, separator + 1);
    writeFile(state);
}

} // namespace PAVO
