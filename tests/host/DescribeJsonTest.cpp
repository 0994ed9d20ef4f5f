// JSON string escaping and the shape of the --describe output.

#include <ofxhost/DescribeJson.h>
#include <ofxhost/Json.h>

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace {

using ofxhost::CapturedProperty;
using ofxhost::PropertyCapture;
using Strings = std::vector<std::string>;

TEST(JsonTest, QuotesStringsAsJsonRequires) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\path", R"("C:\\path")"},
        {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
        {"\b\f", R"("\b\f")"},
        {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
        {"\x7f", "\"\x7f\""},
        {"caf\xc3\xa9 \xe2\x9c\x93", "\"caf\xc3\xa9 \xe2\x9c\x93\""},
        {"", R"("")"},
        {"/", R"("/")"},
    };
    for (const auto& [text, quoted] : cases) EXPECT_EQ(ofxhost::jsonQuoted(text), quoted) << text;
}

TEST(JsonTest, WriterNestsAndSeparates) {
    std::ostringstream out;
    ofxhost::JsonWriter json(out);
    json.beginObject();
    json.key("n");
    json.value(0.1);
    json.key("list");
    json.beginArray();
    json.value(1);
    json.value(true);
    json.null();
    json.value(std::numeric_limits<double>::infinity());
    json.endArray();
    json.key("empty");
    json.beginObject();
    json.endObject();
    json.endObject();
    EXPECT_EQ(out.str(), "{\n  \"n\": 0.1,\n  \"list\": [\n    1,\n    true,\n    null,\n    null\n  ],\n"
                         "  \"empty\": {}\n}\n");
}

TEST(JsonTest, WritesByteCountsAsWholeNumbers) {
    // Shortest double text would write 1e+11; byte counts stay whole numbers.
    std::ostringstream out;
    ofxhost::JsonWriter json(out);
    json.beginArray();
    json.value(std::uint64_t{100000000000});
    json.value(std::uint64_t{18446744073709551615u});
    json.endArray();
    EXPECT_EQ(out.str(), "[\n  100000000000,\n  18446744073709551615\n]\n");
}

PropertyCapture properties(std::vector<CapturedProperty> entries) { return PropertyCapture{std::move(entries)}; }

TEST(DescribeJsonTest, WritesRecordEffectClipsAndParams) {
    const ofxhost::PluginRecord record{"OfxImageEffectPluginAPI", 1, "x.y", 1, 3};
    ofxhost::DescribeCapture capture;
    capture.effect = properties({
        {"OfxPropLabel", Strings{"X"}},
        {"OfxImageEffectPropSupportedContexts", Strings{"a", "b"}},
    });
    capture.clips.push_back({"Source", properties({{"OfxImageClipPropIsMask", std::vector<int>{0}}})});
    capture.params.push_back(
        {"p", ofxhost::ParamKind::Page, properties({{"OfxParamPropPageChild", Strings{"b", "OfxParamPageSkipRow"}}})});
    capture.params.push_back({"b", ofxhost::ParamKind::Boolean,
                              properties({{"OfxParamPropDefault", std::vector<int>{1}},
                                          {"OfxParamPropAnimates", std::vector<int>{0}},
                                          {"OfxParamPropParent", Strings{"g"}}})});
    capture.params.push_back(
        {"c", ofxhost::ParamKind::Choice,
         properties({{"OfxParamPropChoiceOption", Strings{"A"}}, {"OfxParamPropDefault", std::vector<int>{0}}})});
    capture.params.push_back({"s", ofxhost::ParamKind::StringChoice,
                              properties({{"OfxParamPropChoiceEnum", Strings{"v"}},
                                          {"OfxParamPropChoiceOption", Strings{"L \"1\""}},
                                          {"uk.ltd.filmlight:OfxParamPropMainThreadAction", std::vector<int>{1}}})});
    capture.params.push_back({"d", ofxhost::ParamKind::Double,
                              properties({{"OfxParamPropDefault", std::vector<double>{0.25}},
                                          {"OfxParamPropMin", std::vector<double>{-1.0}}})});
    std::ostringstream out;
    ofxhost::writeDescribeJson(out, record, capture);
    const std::string expected = R"({
  "plugin": {
    "api": "OfxImageEffectPluginAPI",
    "apiVersion": 1,
    "identifier": "x.y",
    "versionMajor": 1,
    "versionMinor": 3
  },
  "effect": {
    "OfxPropLabel": "X",
    "OfxImageEffectPropSupportedContexts": [
      "a",
      "b"
    ]
  },
  "clips": [
    {
      "name": "Source",
      "properties": {
        "OfxImageClipPropIsMask": 0
      }
    }
  ],
  "params": [
    {
      "name": "p",
      "kind": "page",
      "children": [
        "b",
        "OfxParamPageSkipRow"
      ]
    },
    {
      "name": "b",
      "kind": "boolean",
      "default": true,
      "animates": false,
      "parent": "g",
      "page": "p"
    },
    {
      "name": "c",
      "kind": "choice",
      "default": 0,
      "options": [
        "A"
      ]
    },
    {
      "name": "s",
      "kind": "stringChoice",
      "stringOptions": [
        {
          "value": "v",
          "label": "L \"1\""
        }
      ],
      "mainThreadProperty": 1
    },
    {
      "name": "d",
      "kind": "double",
      "default": 0.25,
      "min": -1
    }
  ]
}
)";
    EXPECT_EQ(out.str(), expected);
}

} // namespace
