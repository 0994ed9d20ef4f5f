/*
 * Asks the desktop for a file path by running zenity, or kdialog when zenity cannot be started,
 * with arguments built from one PickerRequest. openFileDialog and saveFileDialog fill the request
 * from the folder remembered for a dialog id, hand it to askDesktop, and store a non-empty result
 * back under that id. saveFileDialog also appends the extension when the chosen name has none, and
 * then confirms an overwrite itself.
 */
#include "ui/FilePickers.h"

#include "ui/ChildProcess.h"
#include "ui/Desktop.h"
#include "ui/ImguiUI.h"
#include "utils/DialogPaths.h"
#include "utils/PluginLog.h"

#include <filesystem>
#include <vector>

namespace PAVO {

namespace {

// One chooser call as both argument builders see it; the extension is kept without its dot so each
// builder can prefix "*." to it.
struct PickerRequest {
    bool save = false;
    std::string title;
    std::string startPath; // a folder ending with "/", or a file path to suggest
    std::string extension; // without leading "."
    std::string filterDescription;
};

std::string withoutLeadingDot(const std::string& extension) {
    return extension.starts_with('.') ? extension.substr(1) : extension;
}

// Example: extension "csv" with an empty description gives "csv files (*.csv)".
std::string filterLabel(const PickerRequest& request) {
    const std::string description =
        request.filterDescription.empty() ? request.extension + " files" : request.filterDescription;
    return description + " (*." + request.extension + ")";
}

// "All Files (*.*)" keeps its usual label; on Linux "*" is what matches every name.
constexpr const char* kAllFilesLabel = "All Files (*.*)";

// Each element becomes one argv entry, so a title with spaces or quotes needs no escaping;
// --filename is passed only when there is a start path.
std::vector<std::string> zenityArguments(const PickerRequest& request) {
    std::vector<std::string> arguments{"zenity", "--file-selection"};
    if (request.save) {
        arguments.emplace_back("--save");
        arguments.emplace_back("--confirm-overwrite");
    }
    arguments.push_back("--title=" + request.title);
    if (!request.startPath.empty()) arguments.push_back("--filename=" + request.startPath);
    if (!request.extension.empty())
        arguments.push_back("--file-filter=" + filterLabel(request) + " | *." + request.extension);
    arguments.push_back(std::string("--file-filter=") + kAllFilesLabel + " | *");
    return arguments;
}

std::vector<std::string> kdialogArguments(const PickerRequest& request) {
    // KDE filters are "patterns|label" entries, one per line.
    std::string filters;
    if (!request.extension.empty()) filters = "*." + request.extension + "|" + filterLabel(request) + "\n";
    filters += std::string("*|") + kAllFilesLabel;
    // kdialog takes the start path as a positional argument after the mode flag, so "." is passed
    // when no start path is set.
    return {"kdialog",
            "--title",
            request.title,
            request.save ? "--getsavefilename" : "--getopenfilename",
            request.startPath.empty() ? "." : request.startPath,
            filters};
}

// The trailing slash lets a default file name be appended directly; an empty folder stays empty,
// which leaves the start path as the bare file name.
std::string asFolder(const std::string& folder) {
    return folder.empty() || folder.ends_with('/') ? folder : folder + "/";
}

// The chosen path, or "" when the user cancelled or no chooser could be shown.
std::string askDesktop(const PickerRequest& request) {
    if (!hasDisplay()) {
        writeLogLine("No display for the file dialog: DISPLAY and WAYLAND_DISPLAY are unset.", kLogWarning, false);
        return {};
    }
    // kdialog is tried only when zenity could not be started; a zenity run that the user cancelled
    // is not retried.
    ProgramRun run = runProgram(zenityArguments(request));
    if (!run.started) run = runProgram(kdialogArguments(request));
    if (!run.started) {
        writeLogLine("No file dialog program found: install zenity or kdialog.", kLogWarning, false);
        return {};
    }
    // A run that did not succeed, a cancel included, yields ""; one trailing newline of the
    // program's output is removed.
    std::string path = run.succeeded ? run.output : std::string();
    if (path.ends_with('\n')) path.pop_back();
    return path;
}

// Only the part after the last slash is searched for a dot, so "dir.v2/report" has no extension
// while "report.csv" and ".hidden" count as having one.
bool hasExtension(const std::string& path) {
    const auto nameStart = path.find_last_of('/');
    const std::string name = nameStart == std::string::npos ? path : path.substr(nameStart + 1);
    return name.find('.') != std::string::npos;
}

// The chooser confirmed replacing the name the user typed, not the one with
// the extension added, so that one is confirmed here.
bool mayWrite(const std::string& path) {
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) return true;
    return imguiUI::showYesNoMessage(dialogTitle("Confirm Save As"),
                                     path + " already exists.\nDo you want to replace it?", kDialogIconWarning, "Yes",
                                     "No");
}

} // namespace

std::string openFileDialog(const std::string& title, const std::string& extension, const std::string& dialogId,
                           const std::string& filterDescription) {
    const PickerRequest request{false, title, asFolder(initialDialogFolder(dialogId)), withoutLeadingDot(extension),
                                filterDescription};
    const std::string path = askDesktop(request);
    if (!path.empty()) rememberDialogFolder(dialogId, path);
    return path;
}

std::string saveFileDialog(const std::string& title, const std::string& defaultFileName, const std::string& extension,
                           const std::string& dialogId, const std::string& filterDescription) {
    const std::string folder = asFolder(initialDialogFolder(dialogId));
    const PickerRequest request{true, title, folder + defaultFileName, withoutLeadingDot(extension), filterDescription};
    std::string path = askDesktop(request);
    if (path.empty()) return {};
    if (!request.extension.empty() && !hasExtension(path)) {
        path += "." + request.extension;
        // Declining here returns "" before rememberDialogFolder, so the remembered folder stays as
        // it was.
        if (!mayWrite(path)) return {};
    }
    rememberDialogFolder(dialogId, path);
    return path;
}

} // namespace PAVO
