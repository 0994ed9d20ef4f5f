// FilmLight's process suite: slot 1 hands out the process property set
// (with "FilmLightThisProcessRole" unless the host is configured without it),
// slot 4 takes it back. The two middle slots are not offered.

#include "Guard.h"
#include "Suites.h"
#include "ofxhost/Host.h"

namespace ofxhost::detail {
namespace {

OfxStatus getProcessProperties(OfxPropertySetHandle* processProperties) {
    return guarded([&] {
        Host* host = Host::current();
        if (host == nullptr) return kOfxStatFailed;
        if (processProperties == nullptr) return kOfxStatErrValue;
        *processProperties = host->acquireProcessProperties();
        return kOfxStatOK;
    });
}

OfxStatus releaseProcessProperties(OfxPropertySetHandle* processProperties) {
    return guarded([&] {
        Host* host = Host::current();
        if (host == nullptr) return kOfxStatFailed;
        if (processProperties == nullptr) return kOfxStatErrValue;
        const OfxStatus status = host->releaseProcessProperties(*processProperties);
        if (status == kOfxStatOK) *processProperties = nullptr;
        return status;
    });
}

} // namespace

const OfxFilmLightSuiteV1* filmLightSuite() {
    static const OfxFilmLightSuiteV1 suite = {getProcessProperties, nullptr, nullptr, releaseProcessProperties};
    return &suite;
}

} // namespace ofxhost::detail
