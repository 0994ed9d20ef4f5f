#pragma once
/* A host suite of our own: the host answers the plug-in's dialogs and file
 * pickers. A host without a screen (a batch renderer, a test host) offers it
 * so that what the plug-in would ask a user reaches the host instead; a host
 * that does not offer it leaves the plug-in to its own dialogs.
 *
 * Texts are UTF-8. The suite is called on the thread that shows the dialog,
 * usually the host's main thread; a call blocks until the host has answered. */

#include "ofxCore.h"
#include "ofxMessage.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kTessalineHostDialogsSuite "TessalineHostDialogsSuite"

typedef struct TessalineHostDialogsSuiteV1 {
    /* Asks for a file: one to open (forSaving 0) or to save to (forSaving 1).
     * proposedName (the name a save picker proposes) and extension (without
     * dot) may be empty. *chosenPath receives the chosen path, or an empty text
     * when the request was cancelled; the text belongs to the host and stays
     * valid on this thread until the next chooseFile call. */
    OfxStatus (*chooseFile)(int forSaving, const char* title, const char* proposedName, const char* extension,
                            const char** chosenPath);

    /* Tells the user something. kind is kOfxMessageMessage, kOfxMessageWarning,
     * kOfxMessageError or kOfxMessageQuestion. Returns kOfxStatOK, for a
     * question kOfxStatReplyYes or kOfxStatReplyNo, and kOfxStatErrValue for an
     * unknown kind or a null text. */
    OfxStatus (*showMessage)(const char* kind, const char* title, const char* text);
} TessalineHostDialogsSuiteV1;

#ifdef __cplusplus
}
#endif
