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

OFX::ParamDescriptor ParamToolkit::defineBoolean(const ParamPlacement& at, const std::string& name,
                                                 const std::string& label, const std::string& hint, bool defaultValue,
                                                 bool animates, bool enabled) const {
    OFX::ParamDescriptor d = begin(kOfxParamTypeBoolean, at, name);
    d.setLabels(filterText(label));
    d.setScriptName(name);
    d.setHint(filterText(hint));
    d.props().setInt(kOfxParamPropDefault, defaultValue);
    d.setAnimates(animation(animates));
    d.setEnabled(enabled);
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineInteger(const ParamPlacement& at, const std::string& name,
                                                 const std::string& label, const std::string& hint, int defaultValue,
                                                 int min, int max, int displayMin, int displayMax, bool enabled,
                                                 bool animates) const {
    OFX::ParamDescriptor d = begin(kOfxParamTypeInteger, at, name);
    d.setLabels(filterText(label));
    d.setScriptName(name);
    d.setHint(filterText(hint));
    d.props().setInt(kOfxParamPropDefault, defaultValue);
    d.setEnabled(enabled);
    d.setAnimates(animation(animates));
    d.props().setInt(kOfxParamPropMin, min);
    d.props().setInt(kOfxParamPropMax, max);
    d.props().setInt(kOfxParamPropDisplayMin, displayMin);
    d.props().setInt(kOfxParamPropDisplayMax, displayMax);
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineDouble(const ParamPlacement& at, const std::string& name,
                                                const std::string& label, const std::string& hint, double defaultValue,
                                                double min, double max, double displayMin, double displayMax,
                                                double increment, bool enabled, bool animates) const {
    OFX::ParamDescriptor d = begin(kOfxParamTypeDouble, at, name);
    d.setLabels(filterText(label));
    d.setScriptName(name);
    d.setHint(filterText(hint));
    d.props().setDouble(kOfxParamPropDefault, defaultValue);
    d.props().setDouble(kOfxParamPropIncrement, increment);
    d.props().setDouble(kOfxParamPropMin, min);
    d.props().setDouble(kOfxParamPropMax, max);
    d.props().setDouble(kOfxParamPropDisplayMin, displayMin);
    d.props().setDouble(kOfxParamPropDisplayMax, displayMax);
    d.props().setString(kOfxParamPropDoubleType, kOfxParamDoubleTypePlain);
    d.setEnabled(enabled);
    d.setAnimates(animation(animates));
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineString(const ParamPlacement& at, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                const std::string& defaultValue, bool animates, bool secret,
                                                bool enabled) const {
    OFX::ParamDescriptor d = begin(kOfxParamTypeString, at, name);
    d.setLabels(filterText(label));
    d.setScriptName(name);
    d.setHint(filterText(hint));
    d.props().setString(kOfxParamPropDefault, defaultValue);
    d.setAnimates(animation(animates));
    d.setSecret(secret);
    d.setEnabled(enabled);
    d.props().setString(kOfxParamPropStringMode, kOfxParamStringIsSingleLine);
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineStaticString(const ParamPlacement& at, const std::string& name,
                                                      const std::string& label, const std::string& hint, bool secret,
                                                      bool enabled, const std::string& defaultValue) const {
    OFX::ParamDescriptor d = begin(kOfxParamTypeString, at, name);
    setLabelAndHint(d, label, hint);
    d.setAnimates(false);
    d.setSecret(secret);
    d.setEnabled(enabled);
    d.props().setString(kOfxParamPropDefault, defaultValue);
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineChoice(const ParamPlacement& at, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                const std::vector<std::string>& options, int defaultIndex,
                                                bool evaluateOnChange, bool animates, bool secret, bool enabled) const {
    OFX::ParamDescriptor d = begin(kOfxParamTypeChoice, at, name);
    setLabelsAndHint(d, label, hint);
    d.setAnimates(animation(animates));
    d.setSecret(secret);
    d.setEnabled(enabled);
    d.setEvaluateOnChange(evaluateOnChange);
    d.props().setStrings(kOfxParamPropChoiceOption, options);
    d.props().setInt(kOfxParamPropDefault, defaultIndex);
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineStringChoice(const ParamPlacement& at, const std::string& name,
                                                      const std::string& label, const std::string& hint, bool secret,
                                                      bool enabled, const std::string& defaultValue) const {
    OFX::ParamDescriptor d = place(params_.defineStringChoice(name, {}, {}, defaultValue), at);
    setLabelAndHint(d, label, hint);
    d.setAnimates(false);
    d.setSecret(secret);
    d.setEnabled(enabled);
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineStringChoiceFromMap(const ParamPlacement& at, const std::string& name,
                                                             const std::string& label, const std::string& hint,
                                                             const std::map<std::string, std::string>& options,
                                                             const std::string& defaultValue, bool evaluateOnChange,
                                                             bool animates, bool secret, bool enabled) const {
    std::vector<std::string> values, labels;
    for (const auto& [value, optionLabel] : options) {
        values.push_back(value);
        labels.push_back(optionLabel);
    }
    OFX::ParamDescriptor d = place(params_.defineStringChoice(name, values, labels, defaultValue), at);
    setLabelsAndHint(d, label, hint);
    d.setAnimates(animation(animates));
    d.setSecret(secret);
    d.setEnabled(enabled);
    d.setEvaluateOnChange(evaluateOnChange);
    return d;
}

OFX::ParamDescriptor ParamToolkit::definePushButton(const ParamPlacement& at, const std::string& name,
                                                    const std::string& label, const std::string& hint,
                                                    bool mainThread) const {
    OFX::ParamDescriptor d = begin(kOfxParamTypePushButton, at, name);
    setLabelAndHint(d, label, hint);
    if (isFilmLightHost()) d.props().setInt(kFilmLightParamPropMainThreadAction, mainThread);
    return d;
}

OFX::ParamDescriptor ParamToolkit::defineFromTable(const ParamPlacement& at, const ParamDef& def,
                                                   const ParamDefOverrides& o) const {
    const double displayMin = o.displayMin.value_or(def.min);
    const double displayMax = o.displayMax.value_or(def.max);
    const bool enabled = o.enabled.value_or(true);
    switch (def.kind) {
    case ParamKind::Double:
        return defineDouble(at, def.name, def.label, def.hint, std::get<double>(def.defaultValue), def.min, def.max,
                            displayMin, displayMax, o.increment.value_or(0.001), enabled, o.animates.value_or(true));
    case ParamKind::Integer:
        return defineInteger(at, def.name, def.label, def.hint, std::get<int32_t>(def.defaultValue),
                             static_cast<int>(def.min), static_cast<int>(def.max), static_cast<int>(displayMin),
                             static_cast<int>(displayMax), enabled, o.animates.value_or(true));
    case ParamKind::Boolean:
        return defineBoolean(at, def.name, def.label, def.hint, std::get<bool>(def.defaultValue),
                             o.animates.value_or(false), enabled);
    case ParamKind::String:
        return defineString(at, def.name, def.label, def.hint, std::get<std::string>(def.defaultValue),
                            o.animates.value_or(false), o.secret.value_or(false), enabled);
    case ParamKind::Choice:
        return defineChoice(at, def.name, def.label, def.hint, def.options, std::get<int32_t>(def.defaultValue), true,
                            o.animates.value_or(false), false, enabled);
    case ParamKind::StringChoice:
        break;
    }
    return defineStringChoiceFromMap(at, def.name, def.label, def.hint, def.stringOptions,
                                     std::get<std::string>(def.defaultValue), true, o.animates.value_or(false), false,
                                     enabled);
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
