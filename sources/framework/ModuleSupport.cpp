#include "framework/ModuleSupport.h"

namespace PAVO {

ModuleGroup describeTextureModule(const ParamToolkit& toolkit, const ModuleDescribeContext& context,
                                  const CommonParamsSpec& spec, const std::string& groupHint) {
    const ParamPlacement presetStatus{context.childPresetsGroup, context.globalPage};
    ModuleGroup mg = BaseModule::describeCommonParams(toolkit, spec, "", nullptr, presetStatus);
    mg.group.setHint(ParamToolkit::filterText(groupHint));
    return mg;
}

} // namespace PAVO
