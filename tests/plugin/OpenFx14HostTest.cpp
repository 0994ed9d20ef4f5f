// The plug-in in a host of OpenFX 1.4, which knows no string choices, colour
// management, CUDA or "OfxImageEffectPropNoSpatialAwareness".

#include "PluginFixture.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace plugintest {
namespace {

using ofxhost::ParamKind;
using Strings = std::vector<std::string>;

ofxhost::HostOptions openFx14() {
    ofxhost::HostOptions options;
    options.ofxVersion = ofxhost::OfxVersion::V1_4;
    return options;
}

struct DescribedParam {
    std::string name;
    ParamKind kind;
    Strings labels;
    bool operator==(const DescribedParam&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DescribedParam& p) {
    return out << p.name << " (" << ofxhost::paramKindName(p.kind) << ")";
}

std::vector<DescribedParam> describedParams(const ofxhost::DescribeCapture& capture) {
    std::vector<DescribedParam> params;
    for (const auto& p : capture.params) {
        const bool choice = p.kind == ParamKind::Choice || p.kind == ParamKind::StringChoice;
        params.push_back({p.name, p.kind,
                          choice && p.properties.has(kOfxParamPropChoiceOption)
                              ? p.properties.strings(kOfxParamPropChoiceOption)
                              : Strings{}});
    }
    return params;
}

class OpenFx14HostTest : public PluginTest {};

TEST_F(OpenFx14HostTest, LoadsAndRendersEveryContextOnTheCpu) {
    loadOrFail(openFx14());
    EXPECT_EQ(host->contexts(), (Strings{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    for (const std::string& context : host->contexts()) {
        ofxhost::Instance& instance = host->createInstance(context);
        instance.setParam("halation_enabled", true);
        instance.setParam("preset_drt_target", 2);
        EXPECT_EQ(instance.paramAs<std::string>("preset_drt_target_text"), "rcm") << context;
        instance.setSourceImage(tracer(24, 16));
        const ofxhost::RenderResult result = instance.render();
        EXPECT_EQ(result.status, kOfxStatOK) << context;
        EXPECT_EQ(result.path, ofxhost::RenderPath::Cpu) << context;
        host->destroyInstance(instance);
    }
    const std::string log = logText();
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
    EXPECT_EQ(log.find("does not know"), std::string::npos) << log;
    EXPECT_EQ(log.find("missing"), std::string::npos) << log;
    EXPECT_TRUE(host->violations().empty());
}

TEST_F(OpenFx14HostTest, HasTheParametersOfAnOpenFx15HostWithStringChoicesAsChoices) {
    loadOrFail();
    std::vector<DescribedParam> expected = describedParams(host->describeCapture());
    std::set<std::string> stringChoices;
    for (DescribedParam& p : expected)
        if (p.kind == ParamKind::StringChoice) {
            stringChoices.insert(p.name);
            p.kind = ParamKind::Choice;
        }
    ASSERT_FALSE(stringChoices.empty());
    host.reset();

    loadOrFail(openFx14());
    const ofxhost::DescribeCapture capture = host->describeCapture();
    std::vector<DescribedParam> described;
    for (DescribedParam& p : describedParams(capture)) {
        const bool keepsAChoiceText = std::any_of(stringChoices.begin(), stringChoices.end(),
                                                  [&](const auto& name) { return p.name == name + "_text"; });
        if (!keepsAChoiceText) {
            described.push_back(std::move(p));
            continue;
        }
        EXPECT_EQ(p.kind, ParamKind::String) << p.name;
        EXPECT_EQ(capture.param(p.name)->properties.ints(kOfxParamPropSecret), std::vector<int>{1}) << p.name;
    }
    EXPECT_EQ(described, expected);
}

} // namespace
} // namespace plugintest
