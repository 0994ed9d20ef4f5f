#pragma once
// Row builders for the expected declarations of the texture modules: the
// rows every texture module shares (its group, page and common parameters)
// and the framework's defaults for value parameters (increment 0.001, display
// range = range, double and integer animated except on FilmLight hosts).

#include "modules/ExpectedParams.h"

#include <string>
#include <vector>

namespace expected {

/// Parent group and page of a row.
struct Where {
    std::string parent;
    std::string page;
};

/// What distinguishes one texture module's common rows from another's.
struct TextureModule {
    std::string module; ///< m
    std::string displayName;
    std::string groupLabel;
    std::string groupHint;
    std::string pageLabel;
};

inline Param groupRow(const Where& at, const std::string& name, const std::string& label, const std::string& hint) {
    Param p;
    p.name = name;
    p.kind = "group";
    p.label = label;
    p.hint = hint;
    p.parent = at.parent;
    p.page = at.page;
    return p;
}

inline Param doubleRow(HostKind host, const Where& at, const std::string& name, const std::string& label,
                       const std::string& hint, const std::string& defaultValue, double min, double max) {
    Param p;
    p.name = name;
    p.kind = "double";
    p.label = label;
    p.hint = hint;
    p.defaultValue = defaultValue;
    p.min = min;
    p.max = max;
    p.displayMin = min;
    p.displayMax = max;
    p.increment = 0.001;
    p.animates = host == HostKind::Plain;
    p.enabled = true;
    p.parent = at.parent;
    p.page = at.page;
    return p;
}

inline Param integerRow(HostKind host, const Where& at, const std::string& name, const std::string& label,
                        const std::string& hint, const std::string& defaultValue, double min, double max) {
    Param p;
    p.name = name;
    p.kind = "integer";
    p.label = label;
    p.hint = hint;
    p.defaultValue = defaultValue;
    p.min = min;
    p.max = max;
    p.displayMin = min;
    p.displayMax = max;
    p.animates = host == HostKind::Plain;
    p.enabled = true;
    p.parent = at.parent;
    p.page = at.page;
    return p;
}

inline Param booleanRow(const Where& at, const std::string& name, const std::string& label, const std::string& hint,
                        bool defaultValue) {
    Param p;
    p.name = name;
    p.kind = "boolean";
    p.label = label;
    p.hint = hint;
    p.defaultValue = defaultValue ? "true" : "false";
    p.animates = false;
    p.enabled = true;
    p.parent = at.parent;
    p.page = at.page;
    return p;
}

inline Param pushButtonRow(const Where& at, const std::string& name, const std::string& label,
                           const std::string& hint) {
    Param p;
    p.name = name;
    p.kind = "pushButton";
    p.label = label;
    p.hint = hint;
    p.parent = at.parent;
    p.page = at.page;
    return p;
}

/// The module's group on its own page, then its switch, reset, preset menu,
/// the two preset status strings on the global page and the load button.
inline std::vector<Param> textureModuleHead(HostKind host, const TextureModule& t) {
    const std::string& m = t.module;
    const Where inModule{"group_" + m + "_module", "page_" + m + "_module"};
    const Where presetStatus{"group_childPresets", "page_globalPresets"};

    Param page;
    page.name = "page_" + m + "_module";
    page.kind = "page";
    page.label = t.pageLabel;

    Param preset;
    preset.name = m + "_preset";
    preset.kind = "stringChoice";
    preset.label = "preset";
    preset.hint = "Loads preset for the module.";
    preset.defaultValue = "custom";
    preset.animates = false;
    preset.secret = false;
    preset.enabled = true;
    preset.parent = inModule.parent;
    preset.page = inModule.page;

    Param last;
    last.name = "last_" + m + "_preset";
    last.kind = "string";
    last.label = t.displayName;
    last.hint = t.displayName + ": latest preset loaded";
    last.defaultValue = "-- none --";
    last.animates = false;
    last.enabled = false;
    last.secret = false;
    last.parent = presetStatus.parent;
    last.page = presetStatus.page;

    Param recall;
    recall.name = "recall_" + m + "_preset";
    recall.kind = "string";
    recall.label = t.displayName + ": recall preset loaded";
    recall.hint = t.displayName + ": recall preset loaded";
    recall.defaultValue = "custom";
    recall.animates = false;
    recall.enabled = false;
    recall.secret = true;
    recall.parent = presetStatus.parent;
    recall.page = presetStatus.page;

    // U+1F504 (four UTF-8 bytes), which FilmLight hosts lose with its bytes.
    const std::string resetLabel = host == HostKind::FilmLight ? " Reset" : "\xF0\x9F\x94\x84 Reset";

    return {
        groupRow({"", inModule.page}, inModule.parent, t.groupLabel, t.groupHint),
        page,
        booleanRow(inModule, m + "_enabled", "enabled", "Enables/disables module.", false),
        pushButtonRow(inModule, m + "_trigger_reset", resetLabel, "Resets the module values back to default."),
        preset,
        last,
        recall,
        pushButtonRow(inModule, m + "_preset_load_external", "Load External Preset",
                      "Loads the look values from a XML preset file."),
    };
}

} // namespace expected
