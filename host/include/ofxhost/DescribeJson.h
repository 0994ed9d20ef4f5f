#pragma once

#include "ofxhost/Host.h"

#include <ostream>

namespace ofxhost {

/// Writes what the plug-in described as JSON: "plugin" (the plug-in record),
/// "effect" (each effect property the plug-in set, by OpenFX name; one value as
/// a scalar, several as an array), "clips" ({name, properties} in definition
/// order) and "params": every parameter, group and page in definition order
/// with name, kind and the fields the plug-in set (label, hint, default, min,
/// max, displayMin, displayMax, increment, animates, secret, enabled,
/// evaluateOnChange, options, stringOptions, parent, page, scriptName,
/// doubleType, stringMode, open, children, mainThreadProperty).
void writeDescribeJson(std::ostream& out, const PluginRecord& plugin, const DescribeCapture& capture);

} // namespace ofxhost
