// The message suite: messages are recorded by the host and printed to stderr.
// The host has no one to ask, so questions are answered "no".

#include "Guard.h"
#include "Suites.h"
#include "ofxhost/Host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace ofxhost::detail {
namespace {

std::string formatted(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return format;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

OfxStatus message(void*, const char* messageType, const char* messageId, const char* format, ...) {
    if (format == nullptr || messageType == nullptr) return kOfxStatErrValue;
    va_list args;
    va_start(args, format);
    const OfxStatus status = guarded([&] {
        Host* host = Host::current();
        if (host == nullptr) return kOfxStatFailed;
        host->recordMessage({messageType, messageId != nullptr ? messageId : "", formatted(format, args)});
        return std::strcmp(messageType, kOfxMessageQuestion) == 0 ? kOfxStatReplyNo : kOfxStatOK;
    });
    va_end(args);
    return status;
}

} // namespace

const OfxMessageSuiteV1* messageSuite() {
    static const OfxMessageSuiteV1 suite = {message};
    return &suite;
}

} // namespace ofxhost::detail
