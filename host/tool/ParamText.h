#pragma once

#include <ofxhost/Param.h>

#include <string>
#include <string_view>
#include <vector>

namespace render {

/// The value a --set text means for a parameter: a number for double and
/// integer parameters, true/false for booleans, an index or option label for a
/// choice, a value, label or index for a string choice, the text itself for a
/// string. Throws UsageError with a message naming the parameter (and listing
/// the choices of a choice) when the text does not fit.
ofxhost::ParamValue parseParamText(const ofxhost::Param& param, std::string_view text);

/// The texts of a string property of a parameter (its choice labels or
/// values); empty when the parameter lacks it.
std::vector<std::string> stringsOf(const ofxhost::Param& param, const char* property);

/// The option that `text` names among `labels`: its index as a number, the
/// label itself, else the one label whose words are the text's ("Soft" names
/// "[PAVO] Soft", a leading tag in brackets aside, though "[PAVO] Soft Skin"
/// holds it too), else the one label that holds the text's words in order,
/// ignoring case and punctuation ("ARRI LogC3" names "ARRI | LogC3 / Wide
/// Gamut 3"). -1 when none or several fit.
int findChoice(const std::vector<std::string>& labels, std::string_view text);

/// Up to three of `names` nearest to `name` (a few letters off, or one within
/// the other), nearest first: what a misspelt name may have meant.
std::vector<std::string> nearestNames(std::string_view name, const std::vector<std::string>& names);

} // namespace render
