#include "framework/ModuleSupport.h"

#include <algorithm>
#include <stdexcept>

namespace PAVO {

ParamDef doubleEntry(const char* name, const char* label, const char* hint, double defaultValue, double min, double max,
                     const ParamFlags& flags) {
    return {.name = name,
            .kind = ParamKind::Double,
            .label = label,
            .hint = hint,
            .defaultValue = defaultValue,
            .min = min,
            .max = max,
            .options = {},
            .stringOptions = {},
            .flags = flags};
}

ParamDef integerEntry(const char* name, const char* label, const char* hint, int32_t defaultValue, double min,
                      double max, const ParamFlags& flags) {
    return {.name = name,
            .kind = ParamKind::Integer,
            .label = label,
            .hint = hint,
            .defaultValue = defaultValue,
            .min = min,
            .max = max,
            .options = {},
            .stringOptions = {},
            .flags = flags};
}

ParamDef choiceEntry(const char* name, const char* label, const char* hint, int32_t defaultIndex,
                     std::vector<std::string> options, const ParamFlags& flags) {
    return {.name = name,
            .kind = ParamKind::Choice,
            .label = label,
            .hint = hint,
            .defaultValue = defaultIndex,
            .options = std::move(options),
            .stringOptions = {},
            .flags = flags};
}

ParamDef booleanEntry(const char* name, const char* label, const char* hint, bool defaultValue,
                      const ParamFlags& flags) {
    return {.name = name,
            .kind = ParamKind::Boolean,
            .label = label,
            .hint = hint,
            .defaultValue = defaultValue,
            .options = {},
            .stringOptions = {},
            .flags = flags};
}

ModuleGroup describeTextureModule(const ParamToolkit& toolkit, const ModuleDescribeContext& context,
                                  const CommonParamsSpec& spec, const std::string& groupHint) {
    const ParamPlacement presetStatus{context.childPresetsGroup, context.globalPage};
    ModuleGroup mg = BaseModule::describeCommonParams(toolkit, spec, "", nullptr, presetStatus);
    mg.group.setHint(ParamToolkit::filterText(groupHint));
    return mg;
}

OFX::ParamDescriptor defineLayoutGroup(const ParamToolkit& toolkit, const ParamPlacement& at, const std::string& name,
                                       const std::string& label, const std::string& hint, bool open) {
    OFX::ParamDescriptor group = toolkit.defineGroup(name, ParamToolkit::filterText(label));
    group.setHint(ParamToolkit::filterText(hint));
    group.props().setInt(kOfxParamPropGroupOpen, open);
    if (!at.group.empty()) group.setParent(at.group);
    if (at.page) at.page->appendPageChild(name);
    return group;
}

void defineTableEntries(const ParamToolkit& toolkit, const ParamPlacement& at, const ParamTable& table,
                        std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const auto def =
            std::find_if(table.defs.begin(), table.defs.end(), [name](const ParamDef& d) { return d.name == name; });
        if (def == table.defs.end())
            throw std::logic_error(std::string("no entry ") + name + " in the parameter table of " + table.name);
        toolkit.defineFromTable(at, *def);
    }
}

float floatAt(const OFXParamStore& store, const std::string& name, double time) {
    return static_cast<float>(store.getDoubleAt(name, time));
}

} // namespace PAVO
