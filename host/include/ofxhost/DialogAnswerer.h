#pragma once

#include <string>

namespace ofxhost {

/// What the plug-in asks a file picker for.
struct FileRequest {
    /// A file to save to; otherwise an existing file to open.
    bool forSaving = false;
    std::string title;
    /// The name a save picker proposes; may be empty.
    std::string proposedName;
    /// The file type, without dot; may be empty.
    std::string extension;
};

/// The kinds of message the plug-in shows.
enum class MessageKind { Message, Warning, Error, Question };

/// Answers the plug-in's dialogs and file pickers in place of a user. A host
/// given one offers the plug-in "TessalineHostDialogsSuite" v1. Calls come on
/// the thread that shows the dialog, usually the main thread, renders included.
class DialogAnswerer {
public:
    virtual ~DialogAnswerer() = default;
    /// The chosen path; empty to cancel.
    virtual std::string chooseFile(const FileRequest& request) = 0;
    /// Receives a message; for a question, true answers yes.
    virtual bool showMessage(MessageKind kind, const std::string& title, const std::string& text) = 0;
};

} // namespace ofxhost
