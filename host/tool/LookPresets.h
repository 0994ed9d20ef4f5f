#pragma once
// Look presets from the command line: the plug-in's own preset commands, run
// by pressing its buttons with the file pickers answered from the command line.

#include "CommandLine.h"

#include <ofxhost/DialogAnswerer.h>
#include <ofxhost/Instance.h>

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace render {

/// Answers the plug-in's dialogs for a run without a user. A file picker gets
/// the file the command line named (any other picker is cancelled); messages
/// go to the error stream, information ones only when not quiet; questions are
/// answered no, so an unattended run agrees to nothing it was not told to do.
class BatchDialogs final : public ofxhost::DialogAnswerer {
public:
    BatchDialogs(std::ostream& err, bool quiet) : err_(err), quiet_(quiet) {}

    /// The answer the next picker of this kind gets.
    void expectPicker(bool forSaving, std::string path);
    /// Whether the expected picker was asked since expectPicker.
    bool pickerAsked() const;
    /// How many warnings and errors the plug-in has shown.
    int problemCount() const;
    /// How many errors the plug-in has shown.
    int errorCount() const;

    std::string chooseFile(const ofxhost::FileRequest& request) override;
    bool showMessage(ofxhost::MessageKind kind, const std::string& title, const std::string& text) override;

private:
    struct Expected {
        bool forSaving;
        std::string path;
        bool asked = false;
    };

    mutable std::mutex mutex_;
    std::ostream& err_;
    const bool quiet_;
    std::optional<Expected> expected_;
    int problems_ = 0;
    int errors_ = 0;
};

/// The modules with presets, as the plug-in names them: the prefixes of its
/// "<module>_preset_load_external" buttons, in their order.
std::vector<std::string> presetModules(const ofxhost::Instance& instance);

/// Checks that every module the preset loads of `looks` name has presets;
/// throws UsageError naming those that do.
void requirePresetModules(const ofxhost::Instance& instance, const std::vector<LookStep>& looks);

/// Loads a preset by pressing its load button as a user would, the open
/// picker answered with the file made absolute. Throws HostError when the file
/// does not exist (saying how to apply a shipped look of that name) and when
/// the plug-in refuses it or loads it only with a warning (with the reason its
/// log gives, and the log's path).
void loadPreset(ofxhost::Instance& instance, BatchDialogs& dialogs, const PresetLoad& preset, double time);

/// Writes the look to `file` by pressing "preset_save" with the save picker
/// answered; HostError when the plug-in reports a failure.
void exportPreset(ofxhost::Instance& instance, BatchDialogs& dialogs, const std::string& file, double time);

/// Writes the preset menus as the plug-in filled them for its DRT target: the
/// whole look's, then each module's, every option label in menu order.
void writePresetMenus(std::ostream& out, const ofxhost::Instance& instance);

} // namespace render
