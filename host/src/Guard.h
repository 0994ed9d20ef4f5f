#pragma once

#include <ofx/ofxCore.h>

#include <new>

namespace ofxhost::detail {

/// Runs the body of a suite function so that no C++ exception crosses into the
/// plug-in: memory exhaustion becomes kOfxStatErrMemory, anything else kOfxStatFailed.
template <class Body>
OfxStatus guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kOfxStatErrMemory;
    } catch (...) {
        return kOfxStatFailed;
    }
}

} // namespace ofxhost::detail
