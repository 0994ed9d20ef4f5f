#include "ofxsupport/Exceptions.h"

#include <new>

namespace OFX {
namespace Exception {

Suite::Suite(OfxStatus status, const std::string& what)
    : std::runtime_error(what + " failed with status " + std::to_string(status)), status_(status) {}

void throwSuiteStatus(OfxStatus status, const std::string& what) {
    if (status != kOfxStatOK) throw Suite(status, what);
}

} // namespace Exception

OfxStatus statusForCurrentException() noexcept {
    try {
        throw;
    } catch (const Exception::Suite& e) {
        return e.status();
    } catch (const Exception::HostInadequate&) {
        return kOfxStatErrMissingHostFeature;
    } catch (const Exception::PropertyUnknownToHost&) {
        return kOfxStatErrMissingHostFeature;
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    } catch (...) {
        return kOfxStatFailed;
    }
}

} // namespace OFX
