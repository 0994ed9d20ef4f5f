/*
 * Writes what a plug-in set while describing itself as one JSON object: a plugin header from the
 * PluginRecord, the effect's captured properties, each clip's properties and a list of parameters.
 * Effect and clip properties are written generically in first-set order, one value as a scalar and
 * several as an array. Parameters use two fixed field tables around derived entries (options,
 * stringOptions, parent and page), so keys come out in a stable order whatever order the plug-in
 * set them, and unset properties are left out.
 */
#include "ofxhost/DescribeJson.h"

#include "ofxhost/Json.h"

#include <ofx/ofxFilmLight.h>

#include <algorithm>
#include <cstdio>
#include <span>

namespace ofxhost {

namespace {

using Strings = std::vector<std::string>;

// Pointers are written as their %p text and null as JSON null; 32 bytes is enough for a 64-bit
// address in hex.
void writeScalar(JsonWriter& json, void* pointer) {
    if (pointer == nullptr) {
        json.null();
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    json.value(text);
}

template <class T>
void writeScalar(JsonWriter& json, const T& value) {
    json.value(value);
}

/// One value as a scalar, none or several as an array.
void writeValues(JsonWriter& json, const PropValues& values) {
    // Example: {2.5} writes 2.5, {0, 1} writes [0, 1] and an empty list writes [].
    std::visit(
        [&](const auto& list) {
            if (list.size() == 1) {
                writeScalar(json, list.front());
                return;
            }
            json.beginArray();
            for (const auto& value : list) writeScalar(json, value);
            json.endArray();
        },
        values);
}

void writeProperties(JsonWriter& json, const PropertyCapture& properties) {
    json.beginObject();
    for (const auto& entry : properties.entries) {
        json.key(entry.name);
        writeValues(json, entry.values);
    }
    json.endObject();
}

/// An integer property written as true/false.
void writeFlag(JsonWriter& json, const PropValues& values) {
    // Only a single int becomes true or false; any other type or count goes to writeValues. For
    // example, {1} gives true, while {1, 0} gives [1, 0].
    const auto* ints = std::get_if<std::vector<int>>(&values);
    if (ints != nullptr && ints->size() == 1)
        json.value(ints->front() != 0);
    else
        writeValues(json, values);
}

void writeStringList(JsonWriter& json, const PropValues& values) {
    json.beginArray();
    // A property of a non-string type writes an empty array.
    if (const auto* texts = std::get_if<Strings>(&values))
        for (const auto& text : *texts) json.value(text);
    json.endArray();
}

// An absent or non-string property gives an empty list, so callers need no type checks.
Strings stringsOf(const PropertyCapture& properties, const char* name) {
    const CapturedProperty* entry = properties.find(name);
    const auto* texts = entry != nullptr ? std::get_if<Strings>(&entry->values) : nullptr;
    return texts != nullptr ? *texts : Strings{};
}

void writeStringOptions(JsonWriter& json, const PropertyCapture& properties) {
    const Strings values = stringsOf(properties, kOfxParamPropChoiceEnum);
    const Strings labels = stringsOf(properties, kOfxParamPropChoiceOption);
    json.beginArray();
    // Pairs enum values with option labels by index and pads the shorter list with ""; two values
    // and three labels, for example, give three objects, the last with value "".
    for (std::size_t i = 0; i < std::max(values.size(), labels.size()); ++i) {
        json.beginObject();
        json.key("value");
        json.value(i < values.size() ? values[i] : "");
        json.key("label");
        json.value(i < labels.size() ? labels[i] : "");
        json.endObject();
    }
    json.endArray();
}

/// The page whose children list the parameter first, or empty.
std::string pageOf(const DescribeCapture& capture, const std::string& name) {
    // Scans pages in capture order and stops at the first one that lists the name, so a parameter
    // placed on two pages reports the first.
    for (const auto& param : capture.params) {
        if (param.kind != ParamKind::Page) continue;
        const Strings children = stringsOf(param.properties, kOfxParamPropPageChild);
        if (std::find(children.begin(), children.end(), name) != children.end()) return param.name;
    }
    return {};
}

enum class FieldStyle { Values, Flag, StringList };

struct Field {
    const char* json;
    const char* property;
    FieldStyle style;
};

// The fields written from one property each, in output order ("page" and
// "stringOptions" are derived and written in between).
constexpr Field kLeadingFields[] = {
    {"label", kOfxPropLabel, FieldStyle::Values},
    {"hint", kOfxParamPropHint, FieldStyle::Values},
    {"default", kOfxParamPropDefault, FieldStyle::Values},
    {"min", kOfxParamPropMin, FieldStyle::Values},
    {"max", kOfxParamPropMax, FieldStyle::Values},
    {"displayMin", kOfxParamPropDisplayMin, FieldStyle::Values},
    {"displayMax", kOfxParamPropDisplayMax, FieldStyle::Values},
    {"increment", kOfxParamPropIncrement, FieldStyle::Values},
    {"animates", kOfxParamPropAnimates, FieldStyle::Flag},
    {"secret", kOfxParamPropSecret, FieldStyle::Flag},
    {"enabled", kOfxParamPropEnabled, FieldStyle::Flag},
    {"evaluateOnChange", kOfxParamPropEvaluateOnChange, FieldStyle::Flag},
};

// These are written after the derived entries; "children" is a page's child list, written as an
// array even when it holds one name.
constexpr Field kTrailingFields[] = {
    {"scriptName", kOfxParamPropScriptName, FieldStyle::Values},
    {"doubleType", kOfxParamPropDoubleType, FieldStyle::Values},
    {"stringMode", kOfxParamPropStringMode, FieldStyle::Values},
    {"open", kOfxParamPropGroupOpen, FieldStyle::Flag},
    {"children", kOfxParamPropPageChild, FieldStyle::StringList},
    {"mainThreadProperty", kFilmLightParamPropMainThreadAction, FieldStyle::Values},
};

// A Boolean parameter's default is also written as a flag, so it appears as true or false like
// "animates".
void writeFields(JsonWriter& json, const CapturedParam& param, std::span<const Field> fields) {
    for (const auto& field : fields) {
        const CapturedProperty* entry = param.properties.find(field.property);
        if (entry == nullptr) continue;
        json.key(field.json);
        const bool flag = field.style == FieldStyle::Flag ||
                          (param.kind == ParamKind::Boolean && std::string_view(field.json) == "default");
        if (flag)
            writeFlag(json, entry->values);
        else if (field.style == FieldStyle::StringList)
            writeStringList(json, entry->values);
        else
            writeValues(json, entry->values);
    }
}

void writeParam(JsonWriter& json, const DescribeCapture& capture, const CapturedParam& param) {
    json.beginObject();
    json.key("name");
    json.value(param.name);
    json.key("kind");
    json.value(paramKindName(param.kind));
    writeFields(json, param, kLeadingFields);
    // Looked up once, this serves both the Choice and the StringChoice branches.
    const CapturedProperty* options = param.properties.find(kOfxParamPropChoiceOption);
    if (param.kind == ParamKind::Choice && options != nullptr) {
        json.key("options");
        writeStringList(json, options->values);
    }
    // stringOptions appears when either the enum or the labels were set; writeStringOptions pads
    // whichever list is shorter.
    if (param.kind == ParamKind::StringChoice &&
        (options != nullptr || param.properties.has(kOfxParamPropChoiceEnum))) {
        json.key("stringOptions");
        writeStringOptions(json, param.properties);
    }
    if (const CapturedProperty* parent = param.properties.find(kOfxParamPropParent)) {
        json.key("parent");
        writeValues(json, parent->values);
    }
    // The page comes from page children rather than from the parameter itself, so the whole
    // capture is passed in.
    if (const std::string page = pageOf(capture, param.name); !page.empty()) {
        json.key("page");
        json.value(page);
    }
    writeFields(json, param, kTrailingFields);
    json.endObject();
}

} // namespace

// Writes a single top-level object with the keys plugin, effect, clips and params, in that order.
void writeDescribeJson(std::ostream& out, const PluginRecord& plugin, const DescribeCapture& capture) {
    JsonWriter json(out);
    json.beginObject();
    json.key("plugin");
    json.beginObject();
    json.key("api");
    json.value(plugin.api);
    json.key("apiVersion");
    json.value(plugin.apiVersion);
    json.key("identifier");
    json.value(plugin.identifier);
    json.key("versionMajor");
    json.value(plugin.versionMajor);
    json.key("versionMinor");
    json.value(plugin.versionMinor);
    json.endObject();

    json.key("effect");
    writeProperties(json, capture.effect);

    json.key("clips");
    json.beginArray();
    for (const auto& clip : capture.clips) {
        json.beginObject();
        json.key("name");
        json.value(clip.name);
        json.key("properties");
        writeProperties(json, clip.properties);
        json.endObject();
    }
    json.endArray();

    json.key("params");
    json.beginArray();
    for (const auto& param : capture.params) writeParam(json, capture, param);
    json.endArray();
    json.endObject();
}

} // namespace ofxhost
