// The whole parameter set as hosts receive it, checked against tables written
// from the product's parameter definitions, for both kinds of host.

#include "modules/ModuleExpectations.h"
#include "modules/expected/globalPage.h"
#include "plugin/PluginFixture.h"

#include <functional>
#include <map>

namespace {

using expected::HostKind;

/// Each module's expected rows, in creation order.
struct ModuleRows {
    std::string module;
    std::function<std::vector<expected::Param>(HostKind)> rows;
};
const std::vector<ModuleRows> kModuleRows = {
#define TESSALINE_ROWS(member) {#member, &expected::member##Params},
    TESSALINE_MODULE_EXPECTATIONS(TESSALINE_ROWS)
#undef TESSALINE_ROWS
};

/// The global page, the modules in creation order (FilmLight hosts get the
/// conform settings last), and the parameters declared after them.
std::vector<expected::Param> wholeParameterSet(HostKind host) {
    std::vector<expected::Param> rows;
    auto add = [&](const std::vector<expected::Param>& more) { rows.insert(rows.end(), more.begin(), more.end()); };
    add(expected::globalPageParams(host));
    const auto conformLast = [host](const ModuleRows& m) {
        return host == HostKind::FilmLight && m.module == "globalSettings";
    };
    for (const ModuleRows& m : kModuleRows)
        if (!conformLast(m)) add(m.rows(host));
    for (const ModuleRows& m : kModuleRows)
        if (conformLast(m)) add(m.rows(host));
    add(expected::trailingParams());
    return rows;
}

/// Compares one captured parameter with its expected row, field by field.
class RowChecker {
public:
    RowChecker(const ofxhost::DescribeCapture& capture) {
        for (const ofxhost::CapturedParam& p : capture.params)
            if (p.kind == ofxhost::ParamKind::Page && p.properties.has(kOfxParamPropPageChild))
                for (const std::string& child : p.properties.strings(kOfxParamPropPageChild)) pageOf_[child] = p.name;
    }

    void check(const ofxhost::CapturedParam& got, const expected::Param& want) const {
        SCOPED_TRACE(want.name);
        const ofxhost::PropertyCapture& props = got.properties;
        EXPECT_EQ(ofxhost::paramKindName(got.kind), want.kind);
        expectText(props, kOfxPropLabel, want.label);
        expectText(props, kOfxParamPropHint, want.hint);
        if (want.defaultValue) {
            EXPECT_EQ(defaultText(got), *want.defaultValue);
        }
        expectNumber(props, kOfxParamPropMin, want.min);
        expectNumber(props, kOfxParamPropMax, want.max);
        expectNumber(props, kOfxParamPropDisplayMin, want.displayMin);
        expectNumber(props, kOfxParamPropDisplayMax, want.displayMax);
        expectNumber(props, kOfxParamPropIncrement, want.increment);
        expectFlag(props, kOfxParamPropAnimates, want.animates);
        expectFlag(props, kOfxParamPropEnabled, want.enabled);
        expectFlag(props, kOfxParamPropSecret, want.secret);
        expectFlag(props, kOfxParamPropEvaluateOnChange, want.evaluateOnChange);
        expectText(props, kOfxParamPropParent, want.parent);
        if (want.page) {
            const auto page = pageOf_.find(want.name);
            EXPECT_EQ(page == pageOf_.end() ? "" : page->second, *want.page) << "page";
        }
        if (!want.options.empty()) {
            EXPECT_EQ(props.strings(kOfxParamPropChoiceOption), want.options);
        }
        if (!want.stringOptions.empty()) {
            std::vector<std::pair<std::string, std::string>> options;
            const auto values = props.strings(kOfxParamPropChoiceEnum);
            const auto labels = props.strings(kOfxParamPropChoiceOption);
            for (size_t i = 0; i < values.size() && i < labels.size(); ++i) options.emplace_back(values[i], labels[i]);
            EXPECT_EQ(options, want.stringOptions);
        }
        // Value parameters other than choices carry their name as script name.
        const bool named =
            want.kind == "double" || want.kind == "integer" || want.kind == "boolean" || want.kind == "string";
        EXPECT_EQ(props.has(kOfxParamPropScriptName), named) << "script name";
        if (named) {
            EXPECT_EQ(props.strings(kOfxParamPropScriptName).at(0), want.name);
        }
    }

private:
    static std::string textOf(const ofxhost::PropertyCapture& props, const char* name) {
        return props.has(name) ? props.strings(name).at(0) : "";
    }
    static void expectText(const ofxhost::PropertyCapture& props, const char* name,
                           const std::optional<std::string>& want) {
        if (want) {
            EXPECT_EQ(textOf(props, name), *want) << name;
        }
    }
    static void expectNumber(const ofxhost::PropertyCapture& props, const char* name,
                             const std::optional<double>& want) {
        if (!want) return;
        ASSERT_TRUE(props.has(name)) << name;
        const ofxhost::CapturedProperty* p = props.find(name);
        const double got = std::holds_alternative<std::vector<int>>(p->values)
                               ? std::get<std::vector<int>>(p->values).at(0)
                               : std::get<std::vector<double>>(p->values).at(0);
        EXPECT_DOUBLE_EQ(got, *want) << name;
    }
    static void expectFlag(const ofxhost::PropertyCapture& props, const char* name, const std::optional<bool>& want) {
        if (!want) return;
        ASSERT_TRUE(props.has(name)) << name;
        EXPECT_EQ(props.ints(name).at(0) != 0, *want) << name;
    }
    static std::string defaultText(const ofxhost::CapturedParam& p) {
        const ofxhost::PropertyCapture& props = p.properties;
        if (!props.has(kOfxParamPropDefault)) return "(none)";
        switch (p.kind) {
        case ofxhost::ParamKind::Double: {
            // Compare numbers, not spellings: "2.0" and "2" are the same default.
            return std::to_string(props.doubles(kOfxParamPropDefault).at(0));
        }
        case ofxhost::ParamKind::Boolean:
            return props.ints(kOfxParamPropDefault).at(0) ? "true" : "false";
        case ofxhost::ParamKind::Integer:
        case ofxhost::ParamKind::Choice:
            return std::to_string(props.ints(kOfxParamPropDefault).at(0));
        default:
            return props.strings(kOfxParamPropDefault).at(0);
        }
    }

    std::map<std::string, std::string> pageOf_;
};

std::vector<expected::Param> normalised(std::vector<expected::Param> rows) {
    for (expected::Param& row : rows)
        if (row.kind == "double" && row.defaultValue) row.defaultValue = std::to_string(std::stod(*row.defaultValue));
    return rows;
}

class ModulesDescribeTest : public plugintest::PluginTest, public ::testing::WithParamInterface<HostKind> {};

TEST_P(ModulesDescribeTest, HostReceivesTheWholeParameterSetInOrder) {
    ofxhost::HostOptions options;
    options.filmLight = GetParam() == HostKind::FilmLight;
    loadOrFail(options);
    const ofxhost::DescribeCapture capture = host->describeCapture();
    const std::vector<expected::Param> rows = normalised(wholeParameterSet(GetParam()));

    std::vector<std::string> gotNames, wantNames;
    for (const ofxhost::CapturedParam& p : capture.params) gotNames.push_back(p.name);
    for (const expected::Param& row : rows) wantNames.push_back(row.name);
    EXPECT_EQ(gotNames, wantNames);

    const RowChecker checker(capture);
    for (const expected::Param& row : rows) {
        const ofxhost::CapturedParam* got = capture.param(row.name);
        if (!got) continue; // reported by the order check above
        checker.check(*got, row);
    }
}

INSTANTIATE_TEST_SUITE_P(BothHosts, ModulesDescribeTest, ::testing::Values(HostKind::Plain, HostKind::FilmLight),
                         [](const auto& info) { return info.param == HostKind::Plain ? "Plain" : "FilmLight"; });

} // namespace
