// Parameters: values by type in both directions, change notifications with
// their reasons and nesting, undo blocks, and the host's checks.

#include "FixtureHost.h"

#include <functional>

namespace hosttest {
namespace {

using ofxhost::ParamValue;
using Strings = std::vector<std::string>;

struct NamedValue {
    const char* name;
    ParamValue value;
};

TEST_F(FixtureHostTest, InstanceStartsWithTheDefaults) {
    ofxhost::Instance& instance = start().createInstance();
    const std::vector<NamedValue> defaults = {
        {"gain", 1.5},  {"count", 3},
        {"flag", true}, {"label", std::string("abc")},
        {"mode", 1},    {"look", std::string("cool")},
        {"recurse", 0},
    };
    for (const auto& [name, value] : defaults) EXPECT_EQ(instance.param(name), value) << name;
}

TEST_F(FixtureHostTest, PluginReadsUserValuesThroughVarargs) {
    ofxhost::Instance& instance = start().createInstance();
    // gain first: its change handler sets count, which the next edit overrides.
    const std::vector<NamedValue> edits = {
        {"gain", 2.5},   {"count", -3},
        {"flag", false}, {"label", std::string("hello world")},
        {"mode", 2},     {"look", std::string("neutral")},
    };
    for (const auto& [name, value] : edits) EXPECT_EQ(instance.setParam(name, value), kOfxStatOK) << name;
    instance.pressButton("report");
    EXPECT_EQ(messages("values "), Strings{"values gain=2.5 count=-3 flag=0 label=hello world mode=2 look=neutral"});
    EXPECT_TRUE(host_->violations().empty());
}

TEST_F(FixtureHostTest, PluginWritesValuesThroughVarargsInsideAnUndoBlock) {
    ofxhost::Instance& instance = start().createInstance();
    instance.pressButton("apply");
    const std::vector<NamedValue> applied = {
        {"gain", 0.25},  {"count", -4},
        {"flag", false}, {"label", std::string("xyz")},
        {"mode", 2},     {"look", std::string("warm")},
    };
    const std::vector<ofxhost::UndoBlock> blocks = instance.undoBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, "Apply");
    EXPECT_TRUE(blocks[0].closedByPlugin);
    ASSERT_EQ(blocks[0].changes.size(), applied.size());
    Strings reported;
    for (std::size_t i = 0; i < applied.size(); ++i) {
        EXPECT_EQ(instance.param(applied[i].name), applied[i].value) << applied[i].name;
        EXPECT_EQ(blocks[0].changes[i].name, applied[i].name);
        EXPECT_EQ(blocks[0].changes[i].value, applied[i].value) << applied[i].name;
        reported.push_back(std::string("changed ") + applied[i].name +
                           " " kOfxChangePluginEdited " " kOfxTypeParameter);
    }
    Strings changes = messages("changed ");
    ASSERT_EQ(changes.front(), "changed apply " kOfxChangeUserEdited " " kOfxTypeParameter);
    changes.erase(changes.begin());
    EXPECT_EQ(changes, reported);
    EXPECT_TRUE(host_->violations().empty());
}

TEST_F(FixtureHostTest, PluginEditInsideInstanceChangedComesBackNested) {
    ofxhost::Instance& instance = start().createInstance();
    instance.setParam("gain", 2.0);
    const Strings expected = {
        "changed gain " kOfxChangeUserEdited " " kOfxTypeParameter,
        "changed count " kOfxChangePluginEdited " " kOfxTypeParameter,
        "done gain",
    };
    Strings flow = messages("changed ");
    flow.push_back(messages("done ").at(0));
    EXPECT_EQ(flow, expected);
    EXPECT_EQ(instance.paramAs<int>("count"), 7);
    const std::vector<ofxhost::UndoBlock> blocks = instance.undoBlocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, "Fixture Edit");
    ASSERT_EQ(blocks[0].changes.size(), 1u);
    EXPECT_EQ(blocks[0].changes[0].value, ParamValue(7));
    EXPECT_TRUE(host_->violations().empty());
}

TEST_F(FixtureHostTest, RuntimeOptionChangesAreVisible) {
    ofxhost::Instance& instance = start().createInstance();
    const auto values = instance.parameter("look").properties().values(kOfxParamPropChoiceEnum);
    EXPECT_EQ(std::get<Strings>(*values), (Strings{"warm", "cool", "neutral"}));
}

TEST_F(FixtureHostTest, UserValuesThatDoNotFitAreRefused) {
    ofxhost::Instance& instance = start().createInstance();
    const std::vector<NamedValue> misfits = {
        {"gain", std::string("2")},
        {"gain", 4.5},
        {"count", 2.0},
        {"count", 11},
        {"flag", 1},
        {"mode", 3},
        {"mode", -1},
        {"look", std::string("Warm")},
        {"label", 5},
        {"apply", 1},
        {"missing", 1},
    };
    for (const auto& [name, value] : misfits) EXPECT_THROW(instance.setParam(name, value), ofxhost::HostError) << name;
    EXPECT_EQ(instance.paramAs<double>("gain"), 1.5);
    EXPECT_TRUE(messages("changed ").empty());
}

TEST_F(FixtureHostTest, RecordsBreachesOfTheStandard) {
    struct Case {
        const char* what;
        std::function<void(ofxhost::Instance&)> trigger;
        const char* violation;
    };
    const auto renderWith = [](const char* flag) {
        return [flag](ofxhost::Instance& instance) {
            instance.setParam(flag, true);
            instance.setSourceImage(gradientImage(2, 2));
            instance.render();
        };
    };
    const std::vector<Case> cases = {
        {"undo block left open", [](auto& i) { i.setParam("leaveOpen", true); },
         "undo block \"left open\" left open at the end of " kOfxActionInstanceChanged},
        {"exception", [](auto& i) { i.pressButton("throw"); },
         "exception escaped mainEntry during " kOfxActionInstanceChanged ": fixture throws"},
        {"recursion", [](auto& i) { i.setParam("recurse", 0); }, "instance-changed recursion deeper than 16"},
        {"set during render", renderWith("setInRender"), "parameter count set during a render"},
        {"undo block in render", renderWith("undoInRender"),
         "undo block \"render edit\" opened outside instance-changed handling"},
    };
    for (const auto& c : cases) {
        ofxhost::Instance& instance = start().createInstance();
        c.trigger(instance);
        const Strings violations = host_->violations();
        ASSERT_EQ(violations.size(), 1u) << c.what;
        EXPECT_EQ(violations[0].rfind(c.violation, 0), 0u) << c.what << ": " << violations[0];
    }
}

TEST_F(FixtureHostTest, RecursionStopsAtSixteenNestedChanges) {
    ofxhost::Instance& instance = start().createInstance();
    instance.setParam("recurse", 0);
    // Each of the 16 allowed nested changes raises the value by one.
    EXPECT_EQ(instance.paramAs<int>("recurse"), 16);
    EXPECT_EQ(messages("changed recurse").size(), 16u);
}

} // namespace
} // namespace hosttest
