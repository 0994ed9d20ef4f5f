// The preset menus as a user meets them, on a host with string choices and on
// one without, where each menu is a plain choice and its value text is kept
// apart: choosing by label, the DRT target, and a refresh that moves options.

#include "presets/PresetFixture.h"

#include <algorithm>
#include <iterator>

namespace {

using ofxhost::OfxVersion;
using presettest::PresetDoc;
using presettest::writeFile;
using Strings = std::vector<std::string>;

class PresetMenusTest : public presettest::PresetTest, public ::testing::WithParamInterface<OfxVersion> {
protected:
    bool stringChoices() const { return GetParam() == OfxVersion::V1_5; }

    void startHost() {
        ofxhost::HostOptions options;
        options.ofxVersion = GetParam();
        start({}, options);
    }

    Strings strings(const std::string& menu, const char* property) const {
        const auto values = instance->parameter(menu).properties().values(property);
        return values ? std::get<Strings>(*values) : Strings{};
    }
    Strings labels(const std::string& menu) const { return strings(menu, kOfxParamPropChoiceOption); }

    /// The menu's value as the plug-in reads it.
    std::string value(const std::string& menu) const {
        return instance->paramAs<std::string>(stringChoices() ? menu : menu + "_text");
    }

    /// The label the host shows as chosen.
    std::string shownLabel(const std::string& menu) const {
        const Strings shown = labels(menu);
        std::size_t index = 0;
        if (stringChoices()) {
            const Strings values = strings(menu, kOfxParamPropChoiceEnum);
            index = static_cast<std::size_t>(
                std::distance(values.begin(), std::find(values.begin(), values.end(), value(menu))));
        } else {
            index = static_cast<std::size_t>(instance->paramAs<int>(menu));
        }
        return index < shown.size() ? shown[index] : "(none)";
    }

    /// Chooses an option by its label, as a user does.
    void choose(const std::string& menu, const std::string& label) {
        const Strings shown = labels(menu);
        const auto at = std::find(shown.begin(), shown.end(), label);
        ASSERT_NE(at, shown.end()) << label << " is not in " << menu;
        const auto index = std::distance(shown.begin(), at);
        if (stringChoices())
            instance->setParam(menu, strings(menu, kOfxParamPropChoiceEnum)[static_cast<std::size_t>(index)]);
        else
            instance->setParam(menu, static_cast<int>(index));
    }
};

const Strings kModuleMenus{"freqSep_preset", "halation_preset", "diffusion_preset", "grain_preset"};

TEST_P(PresetMenusTest, ALookChosenByItsLabelLoadsAndEveryMenuShowsIt) {
    PresetDoc soft;
    soft.drtTarget = "aces20";
    soft.classes["halation"] = {{"halation_enabled", "true"}};
    writeFile(builtIn("aces20", "Soft.xml"), soft.text());
    startHost();
    choose("preset_global", "[PAVO] Soft");
    EXPECT_TRUE(instance->paramAs<bool>("halation_enabled"));
    const std::string path = builtIn("aces20", "Soft.xml").string();
    for (const std::string& menu : Strings{"preset_global", "grain_preset", "halation_preset"}) {
        EXPECT_EQ(value(menu), path) << menu;
        EXPECT_EQ(shownLabel(menu), "[PAVO] Soft") << menu;
    }
}

TEST_P(PresetMenusTest, TheDrtTargetRefillsTheMenusAndChoosesCustom) {
    PresetDoc aces13, aces20;
    aces13.drtTarget = "aces13";
    aces20.drtTarget = "aces20";
    writeFile(builtIn("aces13", "Cool.xml"), aces13.text());
    writeFile(builtIn("aces20", "Warm.xml"), aces20.text());
    startHost();
    choose("preset_global", "[PAVO] Warm");
    choose("preset_drt_target", "ACES 1.3");
    EXPECT_EQ(value("preset_drt_target"), "aces13");
    for (const std::string& menu : Strings{"preset_global", "grain_preset"}) {
        EXPECT_EQ(labels(menu), (Strings{"-- custom --", "[PAVO] Cool"})) << menu;
        EXPECT_EQ(value(menu), "custom") << menu;
        EXPECT_EQ(shownLabel(menu), "-- custom --") << menu;
    }
}

TEST_P(PresetMenusTest, ARefreshThatMovesTheChosenLookKeepsItChosen) {
    PresetDoc look;
    look.classes["grain"] = {{"grain_enabled", "true"}};
    writeFile(userPreset("B.xml"), look.text());
    startHost();
    choose("grain_preset", "[USER] B");
    ASSERT_TRUE(instance->paramAs<bool>("grain_enabled"));
    writeFile(userPreset("A.xml"), look.text());
    instance->pressButton("preset_refresh_user_presets");
    EXPECT_EQ(labels("grain_preset"), (Strings{"-- custom --", "[USER] A", "[USER] B"}));
    EXPECT_EQ(value("grain_preset"), userPreset("B.xml").string());
    EXPECT_EQ(shownLabel("grain_preset"), "[USER] B");
}

INSTANTIATE_TEST_SUITE_P(BothHosts, PresetMenusTest, ::testing::Values(OfxVersion::V1_5, OfxVersion::V1_4),
                         [](const auto& info) { return info.param == OfxVersion::V1_5 ? "OpenFx15" : "OpenFx14"; });

} // namespace
