// Choice options named by index, label or the label's words.

#include "ParamText.h"

#include <gtest/gtest.h>

namespace {

TEST(FindChoiceTest, NamesOptionsByIndexLabelOrWords) {
    const std::vector<std::string> labels = {"ACES | ACEScct / ACES AP1", "ARRI | LogC3 / Wide Gamut 3",
                                             "ARRI | LogC4 / Wide Gamut 4", "HD / 2K", "UHD / 4K"};
    const std::vector<std::pair<const char*, int>> cases = {
        {"0", 0},
        {"4", 4},
        {"ARRI | LogC4 / Wide Gamut 4", 2},
        {"ARRI LogC3", 1},
        {"arri  logc4", 2},
        {"LogC3", 1},
        {"ACES", 0},
        {"logc4 gamut", 2},
        {"HD", 3},
        {"4K", 4},
        // Nothing, or more than one option, fits.
        {"ARRI", -1},
        {"Wide Gamut", -1},
        {"LogC3 ARRI", -1},
        {"SONY", -1},
        {"5", -1},
        {"-1", -1},
        {"", -1},
        {" / ", -1},
    };
    for (const auto& [text, index] : cases) EXPECT_EQ(render::findChoice(labels, text), index) << text;
}

} // namespace
