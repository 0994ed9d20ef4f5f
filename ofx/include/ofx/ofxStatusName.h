#ifndef OFX_STATUS_NAME_H
#define OFX_STATUS_NAME_H
/* The names of the status codes of ofxCore.h, for messages of hosts and
   plug-ins. */

#include "ofxCore.h"

#ifdef __cplusplus
/* The name of `status` ("kOfxStatErrValue"), or null for a code the standard does not define. */
inline const char* ofxStatusName(OfxStatus status) {
    static const char* const names[] = {
        "kOfxStatOK",           "kOfxStatFailed",      "kOfxStatErrFatal",
        "kOfxStatErrUnknown",   "kOfxStatErrMissingHostFeature", "kOfxStatErrUnsupported",
        "kOfxStatErrExists",    "kOfxStatErrFormat",   "kOfxStatErrMemory",
        "kOfxStatErrBadHandle", "kOfxStatErrBadIndex", "kOfxStatErrValue",
        "kOfxStatReplyYes",     "kOfxStatReplyNo",     "kOfxStatReplyDefault",
    };
    return status >= 0 && status < (OfxStatus)(sizeof names / sizeof names[0]) ? names[status] : 0;
}
#endif

#endif
