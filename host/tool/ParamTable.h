#pragma once

#include <ofxhost/Host.h>

#include <ostream>

namespace render {

/// Writes the parameters --set accepts as a table, one per line in definition
/// order: name, label, kind, default, range and choices, as the plug-in
/// described them. Groups, pages, buttons and secret parameters are left out.
void writeParamTable(std::ostream& out, const ofxhost::DescribeCapture& capture);

} // namespace render
