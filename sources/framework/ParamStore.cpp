#include "framework/ParamStore.h"

#include "utils/PluginLog.h"

#include <stdexcept>

namespace PAVO {

namespace {
thread_local bool renderMark = false;

// Numeric value of an entry at `time` (nullptr: the current value).
double numericValue(const ParamEntry& e, const double* time) {
    switch (e.kind) {
    case ParamKind::Double: {
        auto* p = static_cast<OFX::DoubleParam*>(e.param);
        return time ? p->getValueAtTime(*time) : p->getValue();
    }
    case ParamKind::Integer: {
        auto* p = static_cast<OFX::IntParam*>(e.param);
        return time ? p->getValueAtTime(*time) : p->getValue();
    }
    case ParamKind::Choice: {
        auto* p = static_cast<OFX::ChoiceParam*>(e.param);
        return time ? p->getValueAtTime(*time) : p->getValue();
    }
    case ParamKind::Boolean: {
        auto* p = static_cast<OFX::BooleanParam*>(e.param);
        return (time ? p->getValueAtTime(*time) : p->getValue()) ? 1.0 : 0.0;
    }
    case ParamKind::String:
    case ParamKind::StringChoice:
    case ParamKind::PushButton:
        break;
    }
    return 0.0;
}

std::string textValue(const ParamEntry& e) {
    if (e.kind == ParamKind::String) return static_cast<OFX::StringParam*>(e.param)->getValue();
    if (e.kind == ParamKind::StringChoice) return static_cast<OFX::StrChoiceParam*>(e.param)->getValue();
    return {};
}

void reportRenderThreadSet() {
    if (RenderThreadMark::isSet()) writeLogLine("OFX::Param::setValue called from render thread", kLogWarning, false);
}
} // namespace

const ParamEntry* OFXParamStore::find(const std::string& name) const {
    auto found = map_.find(name);
    return found == map_.end() ? nullptr : &found->second;
}

const ParamEntry& OFXParamStore::entry(const std::string& name) const {
    if (const ParamEntry* e = find(name)) return *e;
    throw std::runtime_error("Param not found: " + name);
}

double OFXParamStore::getDouble(const std::string& name) const { return numericValue(entry(name), nullptr); }
int32_t OFXParamStore::getInt(const std::string& name) const {
    return static_cast<int32_t>(numericValue(entry(name), nullptr));
}
bool OFXParamStore::getBool(const std::string& name) const { return numericValue(entry(name), nullptr) != 0.0; }
std::string OFXParamStore::getString(const std::string& name) const { return textValue(entry(name)); }

double OFXParamStore::getDoubleAt(const std::string& name, double time) const {
    return numericValue(entry(name), &time);
}
int32_t OFXParamStore::getIntAt(const std::string& name, double time) const {
    return static_cast<int32_t>(numericValue(entry(name), &time));
}
bool OFXParamStore::getBoolAt(const std::string& name, double time) const {
    return numericValue(entry(name), &time) != 0.0;
}

void OFXParamStore::setDouble(const std::string& name, double value) {
    const ParamEntry* e = find(name);
    if (e && e->kind == ParamKind::Double) static_cast<OFX::DoubleParam*>(e->param)->setValue(value);
}

void OFXParamStore::setInt(const std::string& name, int32_t value) {
    const ParamEntry* e = find(name);
    if (!e) return;
    if (e->kind == ParamKind::Integer) static_cast<OFX::IntParam*>(e->param)->setValue(value);
    if (e->kind == ParamKind::Choice) static_cast<OFX::ChoiceParam*>(e->param)->setValue(value);
}

void OFXParamStore::setBool(const std::string& name, bool value) {
    const ParamEntry* e = find(name);
    if (e && e->kind == ParamKind::Boolean) guardedSet(*static_cast<OFX::BooleanParam*>(e->param), value);
}

void OFXParamStore::setString(const std::string& name, const std::string& value) {
    const ParamEntry* e = find(name);
    if (!e) return;
    if (e->kind == ParamKind::String) guardedSet(*static_cast<OFX::StringParam*>(e->param), value);
    if (e->kind == ParamKind::StringChoice) guardedSet(*static_cast<OFX::StrChoiceParam*>(e->param), value);
}

ParamValue OFXParamStore::getValue(const std::string& name) const {
    const ParamEntry& e = entry(name);
    switch (e.kind) {
    case ParamKind::Double:
        return numericValue(e, nullptr);
    case ParamKind::Integer:
    case ParamKind::Choice:
        return static_cast<int32_t>(numericValue(e, nullptr));
    case ParamKind::Boolean:
        return numericValue(e, nullptr) != 0.0;
    case ParamKind::String:
    case ParamKind::StringChoice:
    case ParamKind::PushButton:
        break;
    }
    return textValue(e);
}

void OFXParamStore::setValue(const std::string& name, const ParamValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>)
                setDouble(name, v);
            else if constexpr (std::is_same_v<T, int32_t>)
                setInt(name, v);
            else if constexpr (std::is_same_v<T, bool>)
                setBool(name, v);
            else
                setString(name, v);
        },
        value);
}

int OFXParamStore::getType(const std::string& name) const { return static_cast<int>(entry(name).kind); }

std::vector<std::string> OFXParamStore::getNames() const {
    std::vector<std::string> names;
    names.reserve(map_.size());
    for (const auto& [name, e] : map_) names.push_back(name);
    return names;
}

bool OFXParamStore::has(const std::string& name) const { return find(name) != nullptr; }

void OFXParamStore::forEachPresetValue(const PresetValueVisitor& visit) const {
    for (const auto& [name, e] : map_)
        if (e.flags.inPreset) visit(name, static_cast<int>(e.kind), getValue(name));
}

RenderThreadMark::RenderThreadMark() : previous_(renderMark) { renderMark = true; }
RenderThreadMark::~RenderThreadMark() { renderMark = previous_; }
bool RenderThreadMark::isSet() { return renderMark; }

void guardedSet(const OFX::BooleanParam& param, bool value) {
    reportRenderThreadSet();
    param.setValue(value);
}
void guardedSet(const OFX::StringParam& param, const std::string& value) {
    reportRenderThreadSet();
    param.setValue(value);
}
void guardedSet(const OFX::StrChoiceParam& param, const std::string& value) {
    reportRenderThreadSet();
    param.setValue(value);
}

} // namespace PAVO
