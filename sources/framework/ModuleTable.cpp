#include "framework/ModuleTable.h"

#include <algorithm>

namespace PAVO {

std::string switchName(const std::string& module) { return module + "_enabled"; }

ParamDef moduleSwitch(const std::string& module, bool defaultValue) {
    return {switchName(module),
            ParamKind::Boolean,
            "enabled",
            "Enables/disables module.",
            defaultValue,
            0,
            0,
            {},
            {},
            {.inPreset = true, .followsEnable = true, .resetByModule = false, .changeHandled = true}};
}

void LayoutWriter::skipRow() const {
    if (module_.page) module_.page->appendPageChild(kOfxParamPageSkipRow);
}

void LayoutWriter::define(const ParamDef& def, const LayoutGroup* group) {
    toolkit_.defineFromTable(placementOf(group), def);
}

ParamPlacement LayoutWriter::placementOf(const LayoutGroup* group) {
    if (!group) return module_;
    if (std::find(declared_.begin(), declared_.end(), group) == declared_.end()) {
        toolkit_.defineLayoutGroup(placementOf(group->parent), group->name, group->label, group->hint, group->open);
        declared_.push_back(group);
    }
    return {group->name, module_.page};
}

} // namespace PAVO
