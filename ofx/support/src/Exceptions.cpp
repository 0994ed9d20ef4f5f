/*
 * Turns the exception being handled into an OpenFX status and, when a reporter is installed,
 * passes the reporter a text and that status. Both statusForCurrentException and currentFailure
 * rethrow the current exception, so reportCurrentException may only be called from inside a catch
 * handler.
 */
#include "ofxsupport/Exceptions.h"

#include <atomic>
#include <new>
#include <string>

namespace OFX {
namespace Exception {

Suite::Suite(OfxStatus status, const std::string& what)
    : std::runtime_error(what + " failed with status " + std::to_string(status)), status_(status) {}

void throwSuiteStatus(OfxStatus status, const std::string& what) {
    if (status != kOfxStatOK) throw Suite(status, what);
}

} // namespace Exception

// A missing suite and an unknown property both map to kOfxStatErrMissingHostFeature; a Suite
// failure keeps the host's own status.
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

namespace {
// Atomic, so the reporter can be installed while actions on other threads read it.
std::atomic<FailureReporter> failureReporter{nullptr};

/// What failed, in words: the exception's text; a property the host does not
/// know is named as such.
std::string currentFailure() {
    try {
        throw;
    } catch (const Exception::PropertyUnknownToHost& e) {
        // The property's name is the exception text, so it is prefixed to say what kind of failure
        // it was.
        return std::string("the host does not know the property ") + e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}
} // namespace

void setFailureReporter(FailureReporter reporter) { failureReporter.store(reporter); }

OfxStatus reportCurrentException(const char* action) noexcept {
    const OfxStatus status = statusForCurrentException();
    if (const FailureReporter report = failureReporter.load()) {
        try {
            report(action, currentFailure(), status);
        } catch (...) {
            // Reporting never turns a failure into another one.
        }
    }
    return status;
}

} // namespace OFX
