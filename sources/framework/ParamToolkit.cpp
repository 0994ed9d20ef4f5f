#include "framework/ParamToolkit.h"

#include "framework/HostExtensions.h"

#include <ofx/ofxFilmLight.h>

namespace PAVO {

namespace {
bool animation(bool requested) { return requested && !isFilmLightHost(); }

void setLabelsAndHint(const OFX::ParamDescriptor& d, const std::string& label, const std::string& hint) {
    d.setLabels(ParamToolkit::filterText(label));
    d.setHint(ParamToolkit::filterText(hint));
}

void setLabelAndHint(const OFX::ParamDescriptor& d, const std::string& label, const std::string& hint) {
    d.setLabel(ParamToolkit::filterText(label));
    d.setHint(ParamToolkit::filterText(hint));
}
} // namespace

std::string ParamToolkit::filterText(const std::string& text) {
    if (!isFilmLightHost()) return text;
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) < 128) kept += c;
    return kept;
}

OFX::ParamDescriptor ParamToolkit::begin(const char* type, const ParamPlacement& at, const std::string& name) const {
    return place(params_.define(type, name), at);
}

OFX::ParamDescriptor ParamToolkit::place(const OFX::ParamDescriptor& d, const ParamPlacement& at) const {
    if (!at.group.empty()) d.setParent(at.group);
    if (at.page) at.page->appendPageChild(d.name());
    return d;
}

// Each kind sets its properties in the order hosts have always received them.

OFX::ParamDescriptor ParamToolkit::defineBoolean(const ParamPlacement& at, const ParamDef& def) const {
    const ParamPresentation& p = def.presentation;
    OFX::ParamDescriptor d = begin(kOfxParamTypeBoolean, at, def.name);
    d.setLabels(filterText(def.label));
    d.setScriptName(def.name);
    d.setHint(filterText(def.hint));
    d.props().setInt(kOfxParamPropDefault, std::get<bool>(def.defaultValue));
    d.setAnimates(animation(p.animates.value_or(false)));
    d.setEnabled(p.enabled.value_or(true));
    if (p.secret) d.setSecret(*p.secret);
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineInteger(const ParamPlacement& at, const ParamDef& def) const {
    const ParamPresentation& p = def.presentation;
    OFX::ParamDescriptor d = begin(kOfxParamTypeInteger, at, def.name);
    d.setLabels(filterText(def.label));
    d.setScriptName(def.name);
    d.setHint(filterText(def.hint));
    d.props().setInt(kOfxParamPropDefault, std::get<int32_t>(def.defaultValue));
    d.setEnabled(p.enabled.value_or(true));
    d.setAnimates(animation(p.animates.value_or(true)));
    d.props().setInt(kOfxParamPropMin, static_cast<int>(def.min));
    d.props().setInt(kOfxParamPropMax, static_cast<int>(def.max));
    d.props().setInt(kOfxParamPropDisplayMin, static_cast<int>(p.displayMin.value_or(def.min)));
    d.props().setInt(kOfxParamPropDisplayMax, static_cast<int>(p.displayMax.value_or(def.max)));
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineDouble(const ParamPlacement& at, const ParamDef& def) const {
    const ParamPresentation& p = def.presentation;
    OFX::ParamDescriptor d = begin(kOfxParamTypeDouble, at, def.name);
    d.setLabels(filterText(def.label));
    d.setScriptName(def.name);
    d.setHint(filterText(def.hint));
    d.props().setDouble(kOfxParamPropDefault, std::get<double>(def.defaultValue));
    d.props().setDouble(kOfxParamPropIncrement, p.increment.value_or(0.001));
    d.props().setDouble(kOfxParamPropMin, def.min);
    d.props().setDouble(kOfxParamPropMax, def.max);
    d.props().setDouble(kOfxParamPropDisplayMin, p.displayMin.value_or(def.min));
    d.props().setDouble(kOfxParamPropDisplayMax, p.displayMax.value_or(def.max));
    d.props().setString(kOfxParamPropDoubleType, kOfxParamDoubleTypePlain);
    d.setEnabled(p.enabled.value_or(true));
    d.setAnimates(animation(p.animates.value_or(true)));
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineString(const ParamPlacement& at, const ParamDef& def) const {
    const ParamPresentation& p = def.presentation;
    OFX::ParamDescriptor d = begin(kOfxParamTypeString, at, def.name);
    d.setLabels(filterText(def.label));
    d.setScriptName(def.name);
    d.setHint(filterText(def.hint));
    d.props().setString(kOfxParamPropDefault, std::get<std::string>(def.defaultValue));
    d.setAnimates(animation(p.animates.value_or(false)));
    d.setSecret(p.secret.value_or(false));
    d.setEnabled(p.enabled.value_or(true));
    d.props().setString(kOfxParamPropStringMode, kOfxParamStringIsSingleLine);
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineChoice(const ParamPlacement& at, const ParamDef& def) const {
    const ParamPresentation& p = def.presentation;
    OFX::ParamDescriptor d = begin(kOfxParamTypeChoice, at, def.name);
    setLabelsAndHint(d, def.label, def.hint);
    d.setAnimates(animation(p.animates.value_or(false)));
    d.setSecret(p.secret.value_or(false));
    d.setEnabled(p.enabled.value_or(true));
    d.setEvaluateOnChange(true);
    d.props().setStrings(kOfxParamPropChoiceOption, def.options);
    d.props().setInt(kOfxParamPropDefault, std::get<int32_t>(def.defaultValue));
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineStringChoice(const ParamPlacement& at, const ParamDef& def) const {
    const ParamPresentation& p = def.presentation;
    const std::string& defaultValue = std::get<std::string>(def.defaultValue);
    if (def.stringOptions.empty()) {
        // A menu the instance fills: labelled once, never animated.
        OFX::ParamDescriptor d = place(params_.defineStringChoice(def.name, {}, {}, defaultValue), at);
        setLabelAndHint(d, def.label, def.hint);
        d.setAnimates(false);
        d.setSecret(p.secret.value_or(false));
        d.setEnabled(p.enabled.value_or(true));
        return d;
    }
    std::vector<std::string> values, labels;
    for (const auto& [value, optionLabel] : def.stringOptions) {
        values.push_back(value);
        labels.push_back(optionLabel);
    }
    OFX::ParamDescriptor d = place(params_.defineStringChoice(def.name, values, labels, defaultValue), at);
    setLabelsAndHint(d, def.label, def.hint);
    d.setAnimates(animation(p.animates.value_or(false)));
    d.setSecret(p.secret.value_or(false));
    d.setEnabled(p.enabled.value_or(true));
    d.setEvaluateOnChange(true);
    return d;
}

OFX::ParamDescriptor ParamToolkit::definePushButton(const ParamPlacement& at, const ParamDef& def) const {
    OFX::ParamDescriptor d = begin(kOfxParamTypePushButton, at, def.name);
    setLabelAndHint(d, def.label, def.hint);
    if (isFilmLightHost()) d.props().setInt(kFilmLightParamPropMainThreadAction, def.presentation.mainThread);
    return d;
}

OFX::ParamDescriptor ParamToolkit::define(const ParamPlacement& at, const ParamDef& def) const {
    switch (def.kind) {
    case ParamKind::Double:
        return defineDouble(at, def);
    case ParamKind::Integer:
        return defineInteger(at, def);
    case ParamKind::Boolean:
        return defineBoolean(at, def);
    case ParamKind::String:
        return defineString(at, def);
    case ParamKind::Choice:
        return defineChoice(at, def);
    case ParamKind::StringChoice:
        return defineStringChoice(at, def);
    case ParamKind::PushButton:
        break;
    }
    return definePushButton(at, def);
}

OFX::ParamDescriptor ParamToolkit::definePage(const std::string& name, const std::string& label) const {
    OFX::ParamDescriptor page = params_.define(kOfxParamTypePage, name);
    page.setLabel(label);
    return page;
}

OFX::ParamDescriptor ParamToolkit::defineGroup(const std::string& name, const std::string& label) const {
    OFX::ParamDescriptor group = params_.define(kOfxParamTypeGroup, name);
    group.setLabel(label);
    return group;
}

OFX::ParamDescriptor ParamToolkit::defineLayoutGroup(const ParamPlacement& at, const std::string& name,
                                                     const std::string& label, const std::string& hint,
                                                     bool open) const {
    OFX::ParamDescriptor group = defineGroup(name, filterText(label));
    group.setHint(filterText(hint));
    group.props().setInt(kOfxParamPropGroupOpen, open);
    if (!at.group.empty()) group.setParent(at.group);
    if (at.page) at.page->appendPageChild(name);
    return group;
}

ModuleGroup ParamToolkit::makeModuleGroup(const std::string& parent, const OFX::ParamDescriptor* page,
                                          const std::string& module, const std::string& groupLabel,
                                          const std::string& pageLabel, bool noColumnSkip) const {
    OFX::ParamDescriptor group = defineGroup("group_" + module + "_module", groupLabel);
    if (!parent.empty()) group.setParent(parent);
    if (page) {
        if (!noColumnSkip) page->appendPageChild(kOfxParamPageSkipColumn);
        page->appendPageChild(group.name());
        return {group, *page};
    }
    OFX::ParamDescriptor ownPage = params_.define(kOfxParamTypePage, "page_" + module + "_module");
    ownPage.appendPageChild(group.name());
    ownPage.setLabel(pageLabel);
    return {group, ownPage};
}

} // namespace PAVO
