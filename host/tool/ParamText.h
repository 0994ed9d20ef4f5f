#pragma once

#include <ofxhost/Param.h>

#include <string_view>

namespace render {

/// The value a --set text means for a parameter: a number for double and
/// integer parameters, true/false for booleans, an index or option label for a
/// choice, the value itself for strings and string choices. Throws
/// ofxhost::HostError with a message naming the parameter when the text does not fit.
ofxhost::ParamValue parseParamText(const ofxhost::Param& param, std::string_view text);

} // namespace render
