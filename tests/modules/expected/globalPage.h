#pragma once
// Expected declarations of the global page, the log button and the hidden
// render-context group.

#include "modules/expected/textureModuleRows.h"

#include <string>
#include <vector>

namespace expected {

inline Param stringRow(const Where& at, const std::string& name, const std::string& label, const std::string& hint,
                       const std::string& defaultValue, bool secret, bool enabled) {
    Param p;
    p.name = name;
    p.kind = "string";
    p.label = label;
    p.hint = hint;
    p.defaultValue = defaultValue;
    p.animates = false;
    p.secret = secret;
    p.enabled = enabled;
    p.parent = at.parent;
    p.page = at.page;
    return p;
}

/// The page, its look-preset group and the per-module status group. FilmLight
/// hosts get the folder buttons before the status group, other hosts after it.
inline std::vector<Param> globalPageParams(HostKind host) {
    const Where inPresets{"group_globalPresets", "page_globalPresets"};

    Param page;
    page.name = "page_globalPresets";
    page.kind = "page";
    page.label = "Settings & Presets";

    Param presets = groupRow({"", "page_globalPresets"}, "group_globalPresets", "LOOK PRESETS", "");
    presets.hint.reset();

    Param target;
    target.name = "preset_drt_target";
    target.kind = "stringChoice";
    target.label = "PAVO presets target";
    target.hint = "PAVO Built-in presets are available in several flavours, depending on the chosen DRT.\nThis allows "
                  "to get a consistent look-and-feel for each preset across available DRTs.";
    target.defaultValue = "aces20";
    target.stringOptions = {{"aces13", "ACES 1.3"}, {"aces20", "ACES 2.0"}, {"rcm", "DaVinci RCM"}};
    target.evaluateOnChange = true;
    target.animates = false;
    target.secret = true;
    target.enabled = true;
    target.parent = inPresets.parent;
    target.page = inPresets.page;

    Param global;
    global.name = "preset_global";
    global.kind = "stringChoice";
    global.label = "look preset";
    global.hint = "look preset";
    global.defaultValue = "custom";
    global.secret = false;
    global.enabled = true;
    global.parent = inPresets.parent;
    global.page = inPresets.page;

    Param children = groupRow({"group_globalPresets", "page_globalPresets"}, "group_childPresets",
                              "latest preset loaded per module", "");
    children.hint.reset();

    const std::vector<Param> folderButtons{
        pushButtonRow(inPresets, "preset_open_user_folder", "Open User Presets Folder", "Open the user preset folder."),
        pushButtonRow(inPresets, "preset_refresh_user_presets", "Refresh User Presets",
                      "Updates the user preset list from its folder content."),
    };

    std::vector<Param> rows{
        page,
        presets,
        target,
        global,
        stringRow(inPresets, "last_preset_global", "", ": latest preset loaded", "-- none --", true, false),
        stringRow(inPresets, "recall_preset_global", ": recall preset loaded", ": recall preset loaded", "custom", true,
                  false),
        pushButtonRow(inPresets, "global_preset_load_external", "Load External Preset",
                      "Loads the look values from a XML preset file."),
        pushButtonRow(inPresets, "preset_save", "Export Preset", "Save all parameter values to a XML preset file"),
    };
    if (host == HostKind::FilmLight) rows.insert(rows.end(), folderButtons.begin(), folderButtons.end());
    rows.push_back(children);
    if (host == HostKind::Plain) rows.insert(rows.end(), folderButtons.begin(), folderButtons.end());
    return rows;
}

/// The log button after the modules, then the hidden render-context switches.
inline std::vector<Param> trailingParams() {
    std::vector<Param> rows{
        pushButtonRow({"", "page_globalPresets"}, "show_user_log", "Show User Log",
                      "Opens the directory of the User Log files."),
    };
    Param group = groupRow({"", ""}, "group_hiddenRenderContext", "RENDER CONTEXT", "");
    group.hint.reset();
    group.secret = true;
    rows.push_back(group);
    for (const char* name : {"render_isHostLutExport", "render_isInternalLutExport", "render_isThumbnail",
                             "render_isUIProcess", "render_isMinimalVRAM"}) {
        Param flag = booleanRow({"group_hiddenRenderContext", ""}, name, "", "", false);
        flag.secret = true;
        rows.push_back(flag);
    }
    return rows;
}

} // namespace expected
