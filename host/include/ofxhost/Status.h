#pragma once

#include <ofx/ofxCore.h>

#include <string>

namespace ofxhost {

/// The macro name of an OpenFX status ("kOfxStatOK", "kOfxStatErrValue", ...),
/// or "status N" for a value the standard does not define.
std::string statusName(OfxStatus status);

} // namespace ofxhost
