#include "framework/ModuleTable.h"

#include <algorithm>

namespace PAVO {

void LayoutWriter::skipRow() const {
    if (module_.page) module_.page->appendPageChild(kOfxParamPageSkipRow);
}

void LayoutWriter::define(const ParamDef& def, const LayoutGroup* group) { toolkit_.define(placementOf(group), def); }

ParamPlacement LayoutWriter::placementOf(const LayoutGroup* group) {
    if (!group) return module_;
    if (std::find(declared_.begin(), declared_.end(), group) == declared_.end()) {
        toolkit_.defineLayoutGroup(placementOf(group->parent), group->name, group->label, group->hint, group->open);
        declared_.push_back(group);
    }
    return {group->name, module_.page};
}

} // namespace PAVO
