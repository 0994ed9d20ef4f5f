#pragma once

#include <ofxhost/Host.h>

#include <ostream>

namespace render {

/// Writes the parameters --set accepts as a table, one per line in definition
/// order: name, kind, default, range, then the label and the hint's first
/// line, as the plug-in described them; a choice's options follow its line,
/// one a line (a preset menu's are counted: its looks). Groups, pages, buttons and secret parameters (but the DRT
/// target) are left out.
void writeParamTable(std::ostream& out, const ofxhost::DescribeCapture& capture);

} // namespace render
