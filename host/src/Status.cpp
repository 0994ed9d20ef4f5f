#include "ofxhost/Status.h"

#include <array>

namespace ofxhost {

std::string statusName(OfxStatus status)
{
    static constexpr std::array<const char*, 15> names = {
        "kOfxStatOK",           "kOfxStatFailed",       "kOfxStatErrFatal",
        "kOfxStatErrUnknown",   "kOfxStatErrMissingHostFeature", "kOfxStatErrUnsupported",
        "kOfxStatErrExists",    "kOfxStatErrFormat",    "kOfxStatErrMemory",
        "kOfxStatErrBadHandle", "kOfxStatErrBadIndex",  "kOfxStatErrValue",
        "kOfxStatReplyYes",     "kOfxStatReplyNo",      "kOfxStatReplyDefault",
    };
    if (status >= 0 && status < static_cast<OfxStatus>(names.size()))
        return names[static_cast<std::size_t>(status)];
    return "status " + std::to_string(status);
}

} // namespace ofxhost
