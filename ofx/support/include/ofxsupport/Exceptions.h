#pragma once

#include <ofx/ofxCore.h>

#include <stdexcept>
#include <string>

namespace OFX {
namespace Exception {

/// A host suite call returned a failing status; the status travels to the host unchanged.
class Suite : public std::runtime_error {
public:
    Suite(OfxStatus status, const std::string& what);
    OfxStatus status() const { return status_; }

private:
    OfxStatus status_;
};

/// The host does not offer a suite or feature the plug-in needs.
class HostInadequate : public std::runtime_error {
public:
    explicit HostInadequate(const std::string& what) : std::runtime_error(what) {}
};

/// The host does not know a property the plug-in asked for.
class PropertyUnknownToHost : public std::runtime_error {
public:
    explicit PropertyUnknownToHost(const std::string& property) : std::runtime_error(property) {}
};

/// Throws `Suite` when `status` is not kOfxStatOK; `what` names the call.
void throwSuiteStatus(OfxStatus status, const std::string& what);

} // namespace Exception

/// Maps the exception currently being handled to the status an action returns:
/// a suite error gives its own status, a missing feature or unknown property
/// kOfxStatErrMissingHostFeature, memory exhaustion kOfxStatErrMemory and
/// anything else kOfxStatFailed. Call only from inside a catch block.
OfxStatus statusForCurrentException() noexcept;

/// Receives every action that ends in an error status: the action, what
/// failed (for a property the host does not know, its name) and the status.
using FailureReporter = void (*)(const char* action, const std::string& what, OfxStatus status);

/// Installs the reporter of failed actions; null reports nothing.
void setFailureReporter(FailureReporter reporter);

/// Reports the exception being handled as the failure of `action` and returns
/// its status (statusForCurrentException). Call only from inside a catch block.
OfxStatus reportCurrentException(const char* action) noexcept;

} // namespace OFX
