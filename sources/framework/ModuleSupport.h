#pragma once
// Helpers shared by the modules: table entry builders, the texture modules'
// common block, layout sub-groups, table entries declared in layout order, and
// the float conversion of the settings record.

#include "framework/BaseModule.h"
#include "framework/ModuleDescribeContext.h"
#include "framework/ParamToolkit.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace PAVO {

/// Flags of a texture module's own parameters: every one is reset by the
/// module's reset button and greyed while the module is off; look values also
/// belong to presets, viewing aids do not.
inline constexpr ParamFlags kLookValueFlags{true, true, true, true};
inline constexpr ParamFlags kViewingAidFlags{false, true, true, true};

/// A double table entry (a look value unless other flags are given).
ParamDef doubleEntry(const char* name, const char* label, const char* hint, double defaultValue, double min, double max,
                     const ParamFlags& flags = kLookValueFlags);
/// An integer table entry.
ParamDef integerEntry(const char* name, const char* label, const char* hint, int32_t defaultValue, double min,
                      double max, const ParamFlags& flags);
/// A choice table entry: option labels in order, the default an index into them.
ParamDef choiceEntry(const char* name, const char* label, const char* hint, int32_t defaultIndex,
                     std::vector<std::string> options, const ParamFlags& flags);
/// A boolean table entry.
ParamDef booleanEntry(const char* name, const char* label, const char* hint, bool defaultValue,
                      const ParamFlags& flags);

/// Declares a texture module's group on its own page with the common
/// parameters (switch off by default, reset, presets whose status strings go to
/// the global page), and gives the group `groupHint`. Returns the group and page
/// for the module's own parameters.
ModuleGroup describeTextureModule(const ParamToolkit& toolkit, const ModuleDescribeContext& context,
                                  const CommonParamsSpec& spec, const std::string& groupHint);

/// Declares a group inside a module's layout: label, hint, open or closed, its
/// parent group, and appended to the page of `at`.
OFX::ParamDescriptor defineLayoutGroup(const ParamToolkit& toolkit, const ParamPlacement& at, const std::string& name,
                                       const std::string& label, const std::string& hint, bool open);

/// Declares the entries `names` of `table`, in the order given, at `at` with the
/// framework defaults. A name missing from the table throws std::logic_error.
void defineTableEntries(const ParamToolkit& toolkit, const ParamPlacement& at, const ParamTable& table,
                        std::initializer_list<const char*> names);

/// A double parameter's value at `time`, rounded to float as the settings
/// record stores it.
float floatAt(const OFXParamStore& store, const std::string& name, double time);

} // namespace PAVO
