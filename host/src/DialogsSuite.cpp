// Our own dialogs suite: the plug-in's file pickers and messages go to the
// DialogAnswerer the host was given. fetchSuite offers it only when there is one.

#include "Guard.h"
#include "Suites.h"
#include "ofxhost/DialogAnswerer.h"
#include "ofxhost/Host.h"

#include <cstring>
#include <optional>
#include <string>

namespace ofxhost::detail {
namespace {

// Null when there is no current host or the host was given no DialogAnswerer.
DialogAnswerer* answerer() {
    Host* host = Host::current();
    return host != nullptr ? host->options().dialogs : nullptr;
}

// A null plug-in string becomes empty, so the answerer always receives a std::string.
std::string textOf(const char* text) { return text != nullptr ? text : ""; }

// Maps the four standard message kinds; null or any other text gives nothing, which showMessage
// reports as kOfxStatErrValue.
std::optional<MessageKind> messageKind(const char* kind) {
    if (kind == nullptr) return std::nullopt;
    for (const auto& [name, value] :
         {std::pair{kOfxMessageMessage, MessageKind::Message}, std::pair{kOfxMessageWarning, MessageKind::Warning},
          std::pair{kOfxMessageError, MessageKind::Error}, std::pair{kOfxMessageQuestion, MessageKind::Question}})
        if (std::strcmp(kind, name) == 0) return value;
    return std::nullopt;
}

OfxStatus chooseFile(int forSaving, const char* title, const char* proposedName, const char* extension,
                     const char** chosenPath) {
    return guarded([&] {
        DialogAnswerer* dialogs = answerer();
        // The answerer check comes first, so with no answerer even a null chosenPath gives
        // kOfxStatFailed.
        if (dialogs == nullptr) return kOfxStatFailed;
        if (chosenPath == nullptr) return kOfxStatErrValue;
        // The plug-in copies the answer before it asks again on this thread.
        thread_local std::string answer;
        // answer is per thread, so the returned pointer stays valid after this call returns and
        // calls on other threads do not overwrite it.
        answer = dialogs->chooseFile({forSaving != 0, textOf(title), textOf(proposedName), textOf(extension)});
        *chosenPath = answer.c_str();
        return kOfxStatOK;
    });
}

OfxStatus showMessage(const char* kind, const char* title, const char* text) {
    return guarded([&] {
        DialogAnswerer* dialogs = answerer();
        if (dialogs == nullptr) return kOfxStatFailed;
        const std::optional<MessageKind> known = messageKind(kind);
        if (!known || text == nullptr) return kOfxStatErrValue;
        const bool yes = dialogs->showMessage(*known, textOf(title), text);
        // Only a question turns the answerer's result into a yes or no reply; for the other kinds
        // the result is ignored.
        if (*known != MessageKind::Question) return kOfxStatOK;
        return yes ? kOfxStatReplyYes : kOfxStatReplyNo;
    });
}

} // namespace

// One static table shared by every caller, holding the two functions in the suite's field order.
const TessalineHostDialogsSuiteV1* dialogsSuite() {
    static const TessalineHostDialogsSuiteV1 suite = {chooseFile, showMessage};
    return &suite;
}

} // namespace ofxhost::detail
