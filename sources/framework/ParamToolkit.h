#pragma once

#include "framework/ParamStore.h"

#include <ofxsupport/Params.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace PAVO {

/// How a parameter is presented at describe time; absent fields take the
/// framework's defaults.
struct ParamPresentation {
    std::optional<double> increment{};  ///< default 0.001
    std::optional<double> displayMin{}; ///< default: the range
    std::optional<double> displayMax{};
    std::optional<bool> animates{}; ///< default: on for double and integer, off otherwise
    std::optional<bool> secret{};   ///< default off
    std::optional<bool> enabled{};  ///< default on
    bool mainThread = false;        ///< push buttons: FilmLight hosts run them on their main thread
};

/// One parameter as data: the framework both declares it (describe time) and
/// registers it (construction) from this entry, so the two never disagree.
struct ParamDef {
    std::string name{};
    ParamKind kind = ParamKind::Double;
    std::string label{};
    std::string hint{};
    /// Must hold the alternative of the kind: double for Double, int32 for
    /// Integer and Choice, bool for Boolean, string for String and StringChoice;
    /// push buttons have none.
    ParamValue defaultValue{};
    double min = 0;
    double max = 0;
    std::vector<std::string> options{}; ///< choice labels, in order
    /// String choice: value → label. None: the options are filled when the
    /// instance exists (the preset menus).
    std::map<std::string, std::string> stringOptions{};
    ParamFlags flags{};
    ParamPresentation presentation{};
};

/// Where a parameter goes: its parent group (empty: none) and the page it is
/// appended to (none: no page).
struct ParamPlacement {
    std::string group;
    const OFX::ParamDescriptor* page = nullptr;
};

/// The module's group and page made by `makeModuleGroup`.
struct ModuleGroup {
    OFX::ParamDescriptor group;
    OFX::ParamDescriptor page;
};

/// Declares parameters on one effect descriptor with the framework's rules:
/// labels and hints filtered for FilmLight hosts (which also get no animation),
/// script names on value parameters, parent group and page attachment.
class ParamToolkit {
public:
    explicit ParamToolkit(const OFX::ParamSetDescriptor& params) : params_(params) {}

    /// Declares an entry by its kind. A default of the wrong alternative
    /// throws std::bad_variant_access.
    OFX::ParamDescriptor define(const ParamPlacement& at, const ParamDef& def) const;

    /// The group "group_" + module + "_module" (label unfiltered), under `parent`
    /// when given. With a page, the group joins it after a column skip (unless
    /// `noColumnSkip`); without one, it gets its own page "page_" + module + "_module".
    ModuleGroup makeModuleGroup(const std::string& parent, const OFX::ParamDescriptor* page, const std::string& module,
                                const std::string& groupLabel, const std::string& pageLabel, bool noColumnSkip) const;

    /// Defines a page.
    OFX::ParamDescriptor definePage(const std::string& name, const std::string& label) const;
    /// Defines a group.
    OFX::ParamDescriptor defineGroup(const std::string& name, const std::string& label) const;
    /// Declares a group inside a module's layout: label and hint filtered,
    /// open or closed, in the group of `at` and appended to its page.
    OFX::ParamDescriptor defineLayoutGroup(const ParamPlacement& at, const std::string& name, const std::string& label,
                                           const std::string& hint, bool open) const;

    /// Labels and hints as the host shows them: unchanged, except on FilmLight
    /// hosts, which lose every byte of value 128 or more.
    static std::string filterText(const std::string& text);

private:
    OFX::ParamDescriptor begin(const char* type, const ParamPlacement& at, const std::string& name) const;
    /// Puts a defined parameter in its group and on its page.
    OFX::ParamDescriptor place(const OFX::ParamDescriptor& d, const ParamPlacement& at) const;

    OFX::ParamDescriptor defineDouble(const ParamPlacement& at, const ParamDef& def) const;
    OFX::ParamDescriptor defineInteger(const ParamPlacement& at, const ParamDef& def) const;
    OFX::ParamDescriptor defineBoolean(const ParamPlacement& at, const ParamDef& def) const;
    OFX::ParamDescriptor defineString(const ParamPlacement& at, const ParamDef& def) const;
    OFX::ParamDescriptor defineChoice(const ParamPlacement& at, const ParamDef& def) const;
    OFX::ParamDescriptor defineStringChoice(const ParamPlacement& at, const ParamDef& def) const;
    OFX::ParamDescriptor definePushButton(const ParamPlacement& at, const ParamDef& def) const;

    OFX::ParamSetDescriptor params_;
};

} // namespace PAVO
