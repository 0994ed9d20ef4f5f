// Loading and describing: what the host captures, in which order, and what it
// tells the plug-in about itself.

#include "FixtureHost.h"

#include <ofx/ofxFilmLight.h>
#include <ofx/ofxGPURender.h>
#include <ofx/ofxTessalineHost.h>

#include <filesystem>

namespace hosttest {
namespace {

using ofxhost::ParamKind;
using Strings = std::vector<std::string>;

TEST_F(FixtureHostTest, CapturesEveryContextInDefinitionOrder) {
    ofxhost::Host& host = start();
    EXPECT_EQ(host.plugin().identifier, "test.fixture");
    EXPECT_EQ(host.plugin().versionMajor, 2u);
    EXPECT_EQ(host.plugin().versionMinor, 7u);
    ASSERT_EQ(host.contexts(), (Strings{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    EXPECT_EQ(messages("describe in context "), (Strings{"describe in context " kOfxImageEffectContextFilter,
                                                         "describe in context " kOfxImageEffectContextGeneral}));

    const std::vector<std::pair<std::string, ParamKind>> expected = {
        {"main", ParamKind::Page},           {"grp", ParamKind::Group},
        {"gain", ParamKind::Double},         {"count", ParamKind::Integer},
        {"flag", ParamKind::Boolean},        {"label", ParamKind::String},
        {"mode", ParamKind::Choice},         {"look", ParamKind::StringChoice},
        {"apply", ParamKind::PushButton},    {"report", ParamKind::PushButton},
        {"recurse", ParamKind::Integer},     {"leaveOpen", ParamKind::Boolean},
        {"setInRender", ParamKind::Boolean}, {"undoInRender", ParamKind::Boolean},
        {"throw", ParamKind::PushButton},    {"addTime", ParamKind::Boolean},
    };
    for (const auto& context : host.contexts()) {
        const ofxhost::DescribeCapture capture = host.describeCapture(context);
        std::vector<std::pair<std::string, ParamKind>> params;
        for (const auto& param : capture.params) params.emplace_back(param.name, param.kind);
        EXPECT_EQ(params, expected) << context;
        EXPECT_EQ(capture.effect.names(),
                  (Strings{kOfxPropLabel, kOfxImageEffectPluginPropGrouping, kOfxImageEffectPropSupportedContexts,
                           kOfxImageEffectPropSupportedPixelDepths, kOfxImageEffectPropCudaRenderSupported}))
            << context;
        ASSERT_EQ(capture.clips.size(), 2u);
        EXPECT_EQ(capture.clips[0].name, kOfxImageEffectSimpleSourceClipName);
        EXPECT_EQ(capture.clips[1].name, kOfxImageEffectOutputClipName);
    }
}

TEST_F(FixtureHostTest, CapturesParameterPropertiesAsSet) {
    const ofxhost::DescribeCapture capture = start().describeCapture();
    const ofxhost::PropertyCapture& gain = capture.param("gain")->properties;
    EXPECT_EQ(gain.names(),
              (Strings{kOfxPropLabel, kOfxParamPropDefault, kOfxParamPropMin, kOfxParamPropMax, kOfxParamPropParent}));
    EXPECT_EQ(gain.doubles(kOfxParamPropDefault), std::vector<double>{1.5});
    EXPECT_EQ(gain.strings(kOfxParamPropParent), Strings{"grp"});
    EXPECT_EQ(capture.param("main")->properties.strings(kOfxParamPropPageChild),
              (Strings{"gain", kOfxParamPageSkipRow, "count", kOfxParamPageSkipColumn, "grp"}));
    EXPECT_EQ(capture.param("mode")->properties.strings(kOfxParamPropChoiceOption), (Strings{"A", "B", "C"}));
    EXPECT_EQ(capture.param("look")->properties.strings(kOfxParamPropChoiceEnum), (Strings{"warm", "cool"}));
    EXPECT_FALSE(capture.param("apply")->properties.has(kFilmLightParamPropMainThreadAction));
    EXPECT_EQ(capture.clip(kOfxImageEffectOutputClipName)->properties.strings(kOfxImageEffectPropSupportedComponents),
              Strings{kOfxImageComponentRGBA});
}

TEST_F(FixtureHostTest, GivesTheBundleFolderAsFilePath) {
    start();
    const std::string folder = std::filesystem::absolute(TESSALINE_FIXTURE_BUNDLE).lexically_normal().string();
    EXPECT_EQ(messages("file path "), Strings{"file path " + folder});
}

TEST_F(FixtureHostTest, RefusedEffectPropertyIsUnknownToThePlugin) {
    ofxhost::HostOptions options;
    options.refusedEffectProperties = {kOfxImageEffectPropCudaRenderSupported};
    ofxhost::Host& host = start(options);
    const ofxhost::DescribeCapture capture = host.describeCapture();
    EXPECT_FALSE(capture.effect.has(kOfxImageEffectPropCudaRenderSupported));
    EXPECT_TRUE(capture.effect.has(kOfxImageEffectPropSupportedPixelDepths));
    EXPECT_EQ(messages("refused "), Strings{"refused " kOfxImageEffectPropCudaRenderSupported});
    EXPECT_TRUE(host.violations().empty());
}

TEST_F(FixtureHostTest, HostDescriptorFollowsTheOptions) {
    struct Case {
        bool announceCpuRuntime;
        bool background;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        ofxhost::HostOptions options;
        options.announceCpuRuntime = c.announceCpuRuntime;
        options.isBackground = c.background;
        options.name = "test.host";
        const ofxhost::Host host(options);
        const ofxhost::PropertySet& descriptor = host.descriptor();
        EXPECT_EQ(descriptor.contains(kTessalineHostPropCudaCpuRuntime), c.announceCpuRuntime);
        if (c.announceCpuRuntime) {
            EXPECT_EQ(descriptor.getInt(kTessalineHostPropCudaCpuRuntime), 1);
        }
        EXPECT_EQ(descriptor.getInt(kOfxImageEffectHostPropIsBackground), c.background ? 1 : 0);
        EXPECT_EQ(descriptor.getString(kOfxPropName), "test.host");
        EXPECT_EQ(descriptor.getString(kOfxPropLabel), "tessaline-render");
        EXPECT_EQ(descriptor.getInt(kOfxParamHostPropSupportsStrChoice), 1);
    }
}

TEST_F(FixtureHostTest, AnOpenFx14HostKnowsNothingOfOpenFx15) {
    ofxhost::HostOptions options;
    options.ofxVersion = ofxhost::OfxVersion::V1_4;
    ofxhost::Host& host = start(options);
    const ofxhost::PropertySet& descriptor = host.descriptor();
    EXPECT_EQ(descriptor.getInt(kOfxPropAPIVersion, 1), 4);
    for (const char* unknown :
         {kOfxParamHostPropSupportsStrChoice, kOfxImageEffectPropCudaRenderSupported, kTessalineHostPropCudaCpuRuntime})
        EXPECT_FALSE(descriptor.contains(unknown)) << unknown;
    EXPECT_EQ(messages("refused "),
              (Strings{"refused " kOfxImageEffectPropCudaRenderSupported, "refused " kOfxParamTypeStrChoice " look",
                       "refused " kOfxParamTypeStrChoice " look"}));
    const ofxhost::DescribeCapture capture = host.describeCapture();
    EXPECT_EQ(capture.param("look"), nullptr);
    EXPECT_FALSE(capture.param("mode")->properties.has(kOfxParamPropChoiceOrder));
    EXPECT_TRUE(host.violations().empty());
}

TEST_F(FixtureHostTest, UnloadIsSentOnce) {
    ofxhost::Host& host = start();
    host.unload();
    EXPECT_EQ(messages("unload"), Strings{"unload"});
    EXPECT_FALSE(host.loaded());
    host.unload();
    EXPECT_EQ(messages("unload"), Strings{"unload"});
}

TEST_F(FixtureHostTest, OnlyOneHostAtATime) {
    start();
    EXPECT_THROW(ofxhost::Host second, ofxhost::HostError);
}

TEST_F(FixtureHostTest, RefusesFoldersThatAreNotBundles) {
    ofxhost::Host host;
    EXPECT_THROW(host.load(home_.root()), ofxhost::HostError);
    EXPECT_THROW(host.load(home_.root() / "Missing.ofx.bundle"), ofxhost::HostError);
}

} // namespace
} // namespace hosttest
