// The property suite's C functions over host property sets, and the suites the
// host offers.

#include "support/TempHome.h"

#include <ofxhost/Host.h>

#include <ofx/ofxFilmLight.h>
#include <ofx/ofxMemory.h>
#include <ofx/ofxMessage.h>
#include <ofx/ofxMultiThread.h>
#include <ofx/ofxProperty.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

using ofxhost::PropertySet;

class PropertySuiteTest : public ::testing::Test {
protected:
    PropertySuiteTest() {
        closed_.define("ints", std::vector<int>{1, 2}, 2);
        closed_.define("texts", std::vector<std::string>{"a"});
        closed_.define("number", std::vector<double>{0.5}, 1);
    }

    testsupport::TempHome home_;
    ofxhost::Host host_;
    const OfxPropertySuiteV1* suite_ = static_cast<const OfxPropertySuiteV1*>(host_.fetchSuite(kOfxPropertySuite, 1));
    PropertySet closed_;
    PropertySet open_{PropertySet::Openness::Open};
};

TEST_F(PropertySuiteTest, StatusesFollowTheStandard) {
    struct Case {
        const char* what;
        std::function<OfxStatus()> call;
        OfxStatus expected;
    };
    const auto s = suite_;
    const OfxPropertySetHandle closed = closed_.handle();
    const OfxPropertySetHandle open = open_.handle();
    int i = 0;
    double d = 0.0;
    char* text = nullptr;
    int many[3] = {};
    const std::vector<Case> cases = {
        {"get unknown", [&] { return s->propGetInt(closed, "missing", 0, &i); }, kOfxStatErrUnknown},
        {"get wrong type", [&] { return s->propGetDouble(closed, "ints", 0, &d); }, kOfxStatErrValue},
        {"set wrong type", [&] { return s->propSetInt(closed, "number", 0, 1); }, kOfxStatErrValue},
        {"get past the end", [&] { return s->propGetInt(closed, "ints", 2, &i); }, kOfxStatErrBadIndex},
        {"get negative index", [&] { return s->propGetInt(closed, "ints", -1, &i); }, kOfxStatErrBadIndex},
        {"set past fixed dimension", [&] { return s->propSetInt(closed, "ints", 2, 5); }, kOfxStatErrBadIndex},
        {"append to variable dimension", [&] { return s->propSetString(closed, "texts", 1, "b"); }, kOfxStatOK},
        {"set beyond the end", [&] { return s->propSetString(closed, "texts", 3, "x"); }, kOfxStatErrBadIndex},
        {"get more than there are", [&] { return s->propGetIntN(closed, "ints", 3, many); }, kOfxStatErrBadIndex},
        {"create on a closed set", [&] { return s->propSetInt(closed, "new", 0, 1); }, kOfxStatErrUnknown},
        {"create on an open set", [&] { return s->propSetInt(open, "new", 0, 1); }, kOfxStatOK},
        {"null handle", [&] { return s->propGetString(nullptr, "texts", 0, &text); }, kOfxStatErrBadHandle},
        {"get all", [&] { return s->propGetIntN(closed, "ints", 2, many); }, kOfxStatOK},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_EQ(many[0], 1);
    EXPECT_EQ(many[1], 2);
    int dimension = 0;
    EXPECT_EQ(s->propGetDimension(closed, "texts", &dimension), kOfxStatOK);
    EXPECT_EQ(dimension, 2);
}

TEST_F(PropertySuiteTest, StringsStayValidWhileTheSetLives) {
    char* first = nullptr;
    ASSERT_EQ(suite_->propGetString(closed_.handle(), "texts", 0, &first), kOfxStatOK);
    ASSERT_EQ(suite_->propSetString(closed_.handle(), "texts", 0, "changed"), kOfxStatOK);
    for (int i = 1; i < 40; ++i) ASSERT_EQ(suite_->propSetString(closed_.handle(), "texts", i, "grow"), kOfxStatOK);
    EXPECT_STREQ(first, "a");
    char* now = nullptr;
    ASSERT_EQ(suite_->propGetString(closed_.handle(), "texts", 0, &now), kOfxStatOK);
    EXPECT_STREQ(now, "changed");
}

TEST_F(PropertySuiteTest, ResetRestoresTheDefaults) {
    const OfxPropertySetHandle set = closed_.handle();
    ASSERT_EQ(suite_->propSetIntN(set, "ints", 2, std::array<int, 2>{7, 8}.data()), kOfxStatOK);
    ASSERT_EQ(suite_->propReset(set, "ints"), kOfxStatOK);
    EXPECT_EQ(closed_.getInt("ints", 0), 1);
    EXPECT_EQ(closed_.getInt("ints", 1), 2);
}

TEST_F(PropertySuiteTest, CaptureListsWhatWasSetInFirstSetOrder) {
    const OfxPropertySetHandle set = open_.handle();
    suite_->propSetString(set, "b", 0, "x");
    suite_->propSetDouble(set, "a", 0, 2.0);
    suite_->propSetString(set, "b", 1, "y");
    EXPECT_EQ(open_.capture().names(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(open_.capture().strings("b"), (std::vector<std::string>{"x", "y"}));
}

TEST_F(PropertySuiteTest, OffersVersionOneOfItsSuitesOnly) {
    for (const char* suite : {kOfxPropertySuite, kOfxParameterSuite, kOfxImageEffectSuite, kOfxMemorySuite,
                              kOfxMultiThreadSuite, kOfxMessageSuite}) {
        EXPECT_NE(host_.fetchSuite(suite, 1), nullptr) << suite;
        EXPECT_EQ(host_.fetchSuite(suite, 2), nullptr) << suite;
    }
    EXPECT_EQ(host_.fetchSuite(kOfxFilmLightSuite, 1), nullptr);
    EXPECT_EQ(host_.fetchSuite("OfxInteractSuite", 1), nullptr);
}

} // namespace
