// tessaline-render's command line: sizes with units, host profiles and their
// old spellings, and what goes together with --info.

#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;
using render::HostProfile;
using render::parseCommandLine;
using render::UsageError;

/// The UsageError text of a command line; empty when it is taken.
std::string refusal(const Arguments& arguments) {
    try {
        parseCommandLine(arguments);
    } catch (const UsageError& e) {
        return e.what();
    }
    return "";
}

TEST(CommandLineTest, VramTakesSizesWithUnits) {
    const double kiB = 1024.0, miB = kiB * 1024.0, giB = miB * 1024.0;
    const std::vector<std::pair<const char*, double>> cases = {
        {"4g", 4.0 * giB},       {"4G", 4.0 * giB},   {"512m", 512.0 * miB},
        {"2560M", 2560.0 * miB}, {"64k", 64.0 * kiB}, {"1t", 1024.0 * giB},
        {"1.5g", 1.5 * giB},     {"1000", 1000.0},    {"0", 0.0},
    };
    for (const auto& [text, bytes] : cases) {
        const render::Options options =
            parseCommandLine({"--host-profile", "filmlight", "--vram", text, "a.exr", "b.exr"});
        EXPECT_EQ(options.vramBytes, bytes) << text;
    }
    for (const char* text : {"", "g", "4x", "4gb", "4 g", "g4", "-1g", "-5", "1e400"})
        EXPECT_NE(refusal({"--host-profile", "filmlight", "--vram", text, "a.exr", "b.exr"}), "") << text;
    EXPECT_NE(refusal({"--vram", "4x", "a.exr", "b.exr"}).find("a size such as 4g, 512m or a number of bytes"),
              std::string::npos);
}

TEST(CommandLineTest, HostProfilesHaveNames) {
    struct Case {
        Arguments arguments;
        ofxhost::OfxVersion ofxVersion;
        bool filmLight;
        bool cpuPath;
        std::vector<std::string> notes;
    };
    using ofxhost::OfxVersion;
    const std::string goes = "; it goes in the next release";
    const std::vector<Case> cases = {
        {{}, OfxVersion::V1_5, false, false, {}},
        {{"--host-profile", "ofx15"}, OfxVersion::V1_5, false, false, {}},
        {{"--host-profile", "ofx14"}, OfxVersion::V1_4, false, false, {}},
        {{"--host-profile", "filmlight"}, OfxVersion::V1_5, true, false, {}},
        {{"--host-profile", "cpu"}, OfxVersion::V1_5, false, true, {}},
        // The old spellings, each with a note, combining as they did.
        {{"--host", "ofx14"},
         OfxVersion::V1_4,
         false,
         false,
         {"--host ofx14 is the old spelling of --host-profile ofx14" + goes}},
        {{"--host", "ofx15"},
         OfxVersion::V1_5,
         false,
         false,
         {"--host ofx15 is the old spelling of --host-profile ofx15" + goes}},
        {{"--filmlight"},
         OfxVersion::V1_5,
         true,
         false,
         {"--filmlight is the old spelling of --host-profile filmlight" + goes}},
        {{"--cpu-host"},
         OfxVersion::V1_5,
         false,
         true,
         {"--cpu-host is the old spelling of --host-profile cpu" + goes}},
        {{"--filmlight", "--cpu-host"},
         OfxVersion::V1_5,
         true,
         true,
         {"--filmlight is the old spelling of --host-profile filmlight" + goes,
          "--cpu-host is the old spelling of --host-profile cpu" + goes}},
        {{"--cpu-host", "--host-profile", "filmlight"},
         OfxVersion::V1_5,
         true,
         true,
         {"--cpu-host is the old spelling of --host-profile cpu" + goes}},
    };
    for (const Case& c : cases) {
        Arguments arguments = c.arguments;
        arguments.insert(arguments.end(), {"a.exr", "b.exr"});
        const render::Options options = parseCommandLine(arguments);
        const HostProfile profile = options.host();
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments[0] + " " + c.arguments.back();
        EXPECT_EQ(profile.ofxVersion, c.ofxVersion) << name;
        EXPECT_EQ(profile.filmLight, c.filmLight) << name;
        EXPECT_EQ(profile.cpuPath, c.cpuPath) << name;
        EXPECT_EQ(options.notes, c.notes) << name;
    }
    EXPECT_EQ(refusal({"--host-profile", "nuke", "a.exr", "b.exr"}),
              "--host-profile expects one of ofx15, ofx14, filmlight, cpu, not \"nuke\"");
    EXPECT_NE(refusal({"--host-profile", "cpu", "--host-profile", "ofx14", "a.exr", "b.exr"}), "");
    EXPECT_EQ(refusal({"--host-profile"}), "--host-profile needs a value");
    EXPECT_EQ(refusal({"--vram", "1g", "a.exr", "b.exr"}),
              "--vram needs --host-profile filmlight (it is a FilmLight host action)");
}

TEST(CommandLineTest, InfoTakesInputAndPerhapsOutput) {
    const render::Options still = parseCommandLine({"--info", "a.exr"});
    EXPECT_TRUE(still.info);
    EXPECT_FALSE(still.json);
    EXPECT_EQ(still.input, "a.exr");
    EXPECT_EQ(still.output, "");
    // A numbered INPUT and OUTPUT need no --frames, and an OUTPUT need not fit: the report says so.
    const render::Options shot =
        parseCommandLine({"--info", "--json", "--set", "x=1", "--preset", "l.xml", "a.####.exr", "b.exr"});
    EXPECT_TRUE(shot.json);
    EXPECT_EQ(shot.output, "b.exr");
    EXPECT_EQ(shot.sets.size(), 1u);
    EXPECT_EQ(parseCommandLine({"--info", "builtin:chart:64x36"}).chart->width, 64);

    const std::vector<std::pair<Arguments, std::string>> refused = {
        {{"--info"}, "--info expects INPUT and perhaps OUTPUT"},
        {{"--info", "a", "b", "c"}, "--info expects INPUT and perhaps OUTPUT"},
        {{"--info", "--format", "half", "a.exr"}, "--format does not go together with --info"},
        {{"--info", "--describe", "a.exr"}, "--describe does not go together with --info"},
        {{"--info", "--export-preset", "l.xml", "a.exr"}, "--export-preset does not go together with --info"},
        {{"--info", "--host-profile", "cpu", "a.exr"}, "--host-profile does not go together with --info"},
        {{"--filmlight", "--info", "a.exr"}, "--filmlight does not go together with --info"},
        {{"--json", "a.exr", "b.exr"}, "--json goes with --info (--describe writes JSON of its own)"},
        {{"--info", "builtin:chart:0x5"},
         "the chart size in \"builtin:chart:0x5\" is not WIDTHxHEIGHT from 1x1 to "
         "16384x16384"},
    };
    for (const auto& [arguments, message] : refused) EXPECT_EQ(refusal(arguments), message) << arguments[0];
}

TEST(CommandLineTest, VersionAndHelpNeedNothingElse) {
    EXPECT_TRUE(parseCommandLine({"--version"}).version);
    EXPECT_TRUE(parseCommandLine({"--version", "--info"}).version);
    EXPECT_EQ(render::versionText(), std::string("tessaline-render ") + TESSALINE_PRODUCT_VERSION);
}

} // namespace
