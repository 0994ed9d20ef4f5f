// FilmLight host mode: the process suite, the main-thread parameter property
// and the two GPU-memory actions.

#include "FixtureHost.h"

#include <ofx/ofxFilmLight.h>

namespace hosttest {
namespace {

using Strings = std::vector<std::string>;

ofxhost::HostOptions filmLight(std::optional<std::string> role = std::string("ws")) {
    ofxhost::HostOptions options;
    options.filmLight = true;
    options.processRole = std::move(role);
    return options;
}

TEST_F(FixtureHostTest, ProcessSuiteIsOfferedOnlyInFilmLightMode) {
    struct Case {
        ofxhost::HostOptions options;
        Strings loadMessages;
    };
    const std::vector<Case> cases = {
        {{}, {"no filmlight suite"}},
        {filmLight(), {"role ws"}},
        {filmLight("rs"), {"role rs"}},
    };
    for (const auto& c : cases) {
        ofxhost::Host& host = start(c.options);
        Strings texts = messages("role ");
        for (const auto& text : messages("no filmlight")) texts.push_back(text);
        EXPECT_EQ(texts, c.loadMessages);
        EXPECT_EQ(host.openProcessPropertySets(), 0u);
        const bool marked = host.describeCapture().param("apply")->properties.has(kFilmLightParamPropMainThreadAction);
        EXPECT_EQ(marked, c.options.filmLight);
    }
}

TEST_F(FixtureHostTest, MissingProcessRoleFailsTheLoad) {
    host_.emplace(filmLight(std::nullopt));
    const ofxhost::LoadOutcome outcome = host_->load(TESSALINE_FIXTURE_BUNDLE);
    EXPECT_EQ(outcome.status, kOfxStatErrMissingHostFeature);
    EXPECT_EQ(outcome.failedAction, kOfxActionLoad);
    EXPECT_THROW(host_->createInstance(), ofxhost::HostError);
    host_->unload();
    EXPECT_TRUE(messages("unload").empty());
    EXPECT_TRUE(host_->violations().empty());
    EXPECT_EQ(host_->openProcessPropertySets(), 0u);
}

TEST_F(FixtureHostTest, SetAllocatedVramReachesThePlugin) {
    ofxhost::Host& host = start(filmLight());
    EXPECT_EQ(host.setAllocatedVram(8589934592.0, 0), kOfxStatOK);
    EXPECT_EQ(host.setAllocatedVram(4294967296.0, 1), kOfxStatOK);
    EXPECT_EQ(messages("vram "),
              (Strings{"vram 8589934592 device 0 metal null", "vram 4294967296 device 1 metal null"}));
}

TEST_F(FixtureHostTest, VramRequirementsReturnBothAmounts) {
    ofxhost::Instance& instance = start(filmLight()).createInstance();
    ofxhost::RenderRequest request;
    request.window = OfxRectI{0, 0, 1920, 1080};
    request.draft = true;
    const ofxhost::VramRequirements answer = instance.vramRequirements(request);
    // The fixture asks for 1000 bytes plus 4 per pixel, and wishes for twice that.
    const double required = 1000.0 + 4.0 * 1920.0 * 1080.0;
    EXPECT_EQ(answer.status, kOfxStatOK);
    EXPECT_EQ(answer.required, required);
    EXPECT_EQ(answer.wished, 2.0 * required);
    EXPECT_EQ(messages("requirements "), Strings{"requirements cuda=1 draft=1 thumb=0"});
}

TEST_F(FixtureHostTest, FilmLightActionsNeedFilmLightMode) {
    ofxhost::Host& host = start();
    ofxhost::Instance& instance = host.createInstance();
    instance.setSourceImage(gradientImage(2, 2));
    EXPECT_THROW(host.setAllocatedVram(1.0, 0), ofxhost::HostError);
    EXPECT_THROW(instance.vramRequirements(), ofxhost::HostError);
}

} // namespace
} // namespace hosttest
