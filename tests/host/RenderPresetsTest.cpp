// tessaline-render's look presets, run in-process against the built bundle:
// exports loaded back whole and per module, refused files, exports that cannot
// be written, the preset menus, and the plug-in's messages on standard error.

#include "ImageFiles.h"
#include "RenderRunTest.h"

#include <map>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using rendertest::Arguments;
using rendertest::bytesOf;
using rendertest::Strings;
using Members = std::map<std::string, std::string>;

const std::string kChart = "builtin:chart:64x36";

struct SetValue {
    const char* name;
    const char* text;     // as --set takes it
    const char* expected; // as a preset file holds it: doubles with six decimals, choices by index
};

/// A look that leaves no texture module at its defaults.
const std::vector<SetValue> kLook = {
    {"freqSep_enabled", "true", "true"},
    {"freqSep_gain1_4", "0.3141592", "0.314159"},
    {"halation_enabled", "true", "true"},
    {"halation_blend", "0.6666666", "0.666667"},
    {"halation_spatialStrength", "1.25", "1.250000"},
    {"diffusion_enabled", "true", "true"},
    {"diffusion_radius_diffParam", "2.7182818", "2.718282"},
    {"grain_enabled", "true", "true"},
    {"grain_grainSize", "1.2345678", "1.234568"},
    {"grain_grainSeed", "4242", "4242"},
    {"grain_grainCuratedColorsChoice", "1", "1"},
};

/// Another look, different from kLook in every module.
const std::vector<SetValue> kOtherLook = {
    {"freqSep_gain1_4", "0.5", "0.500000"},
    {"halation_blend", "0.2", "0.200000"},
    {"diffusion_radius_diffParam", "1.5", "1.500000"},
    {"grain_grainSize", "0.8", "0.800000"},
};

class RenderPresetsTest : public rendertest::RenderRunTest {
protected:
    RenderPresetsTest() : RenderRunTest(TESSALINE_BUNDLE_DIR) {}

    /// Exports `look` set by hand to the file `name`.
    void exportLook(const std::vector<SetValue>& look, const std::string& name) {
        Arguments arguments;
        for (const auto& value : look)
            arguments.insert(arguments.end(), {"--set", std::string(value.name) + "=" + value.text});
        arguments.insert(arguments.end(), {"--export-preset", file(name)});
        ASSERT_EQ(run(arguments), 0) << err_.str();
    }
};

/// The members of a preset file by name, as written, without its creation time.
Members membersOf(const std::string& path) {
    static const std::regex member("<Member Name=\"([^\"]+)\">([^<]*)</Member>");
    Members members;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match, member)) members[match[1]] = match[2];
    }
    members.erase("dateAndTimeOfCreation");
    return members;
}

/// A preset document by hand: the product and version that wrote it, one grain value.
std::string presetText(const std::string& product, const std::string& minor) {
    return "<SerializableClass Type=\"Serializable\" Version=\"1\">\n"
           "    <Member Name=\"pluginName\">" +
           product +
           "</Member>\n"
           "    <Member Name=\"pluginVersionMajor\">1</Member>\n"
           "    <Member Name=\"pluginVersionMinor\">" +
           minor +
           "</Member>\n"
           "    <Class Name=\"grain\" Type=\"grain\" Version=\"1\">\n"
           "        <Member Name=\"grain_grainSize\">2.000000</Member>\n"
           "    </Class>\n"
           "</SerializableClass>\n";
}

TEST_F(RenderPresetsTest, AnExportedLookLoadsBackAsItWas) {
    exportLook(kLook, "look.xml");
    const std::string exported = "plug-in message: Tessaline - Preset Export\n"
                                 "  Look Preset successfully exported to:\n  " +
                                 file("look.xml") + "\n";
    EXPECT_NE(err_.str().find(exported), std::string::npos) << err_.str();
    const Members look = membersOf(file("look.xml"));
    for (const auto& value : kLook) {
        ASSERT_TRUE(look.count(value.name)) << value.name;
        EXPECT_EQ(look.at(value.name), value.expected) << value.name;
    }

    // Loaded into a fresh run, the look exports as it was, member for member.
    ASSERT_EQ(run({"--quiet", "--preset", file("look.xml"), "--export-preset", file("again.xml")}), 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(membersOf(file("again.xml")), look);
    // So it does on a host without string choices.
    ASSERT_EQ(run({"--quiet", "--host-profile", "ofx14", "--preset", file("look.xml"), "--export-preset",
                   file("again14.xml")}),
              0)
        << err_.str();
    EXPECT_EQ(membersOf(file("again14.xml")), look);

    // And it is the look the frame is rendered with.
    ASSERT_EQ(run({"--preset", file("look.xml"), kChart, file("with_look.exr")}), 0) << err_.str();
    ASSERT_EQ(run({kChart, file("plain.exr")}), 0) << err_.str();
    EXPECT_NE(bytesOf(file("with_look.exr")), bytesOf(file("plain.exr")));
}

TEST_F(RenderPresetsTest, ALookWrittenByAnOlderBuildLoadsUnchanged) {
    // A shipped look, written before the footage encodings, "auto" resolution
    // and textures in previews: every value it holds is loaded as it stands,
    // and the new settings stay out of looks (so files keep their members).
    const std::string shipped = std::string(TESSALINE_SHIPPED_PRESETS) + "/aces20/Gentle 35mm.xml";
    ASSERT_EQ(run({"--quiet", "--preset", shipped, "--export-preset", file("again.xml")}), 0) << err_.str();
    const Members before = membersOf(shipped), after = membersOf(file("again.xml"));
    int values = 0;
    for (const auto& [name, text] : before) {
        const bool lookValue = name.rfind("freqSep_", 0) == 0 || name.rfind("halation_", 0) == 0 ||
                               name.rfind("diffusion_", 0) == 0 || name.rfind("grain_", 0) == 0;
        if (!lookValue) continue; // the file's own description: product, version, host, date
        ++values;
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_EQ(after.at(name), text) << name;
    }
    EXPECT_GT(values, 10);
    for (const auto& [name, text] : after) {
        EXPECT_NE(name.rfind("colorManagement_", 0), 0u) << name;
        EXPECT_NE(name.rfind("globalSettings_", 0), 0u) << name;
    }
}

TEST_F(RenderPresetsTest, OneModulesPartLeavesTheOtherModulesAlone) {
    exportLook(kLook, "look.xml");
    exportLook(kOtherLook, "other.xml");
    // In command-line order: the other look, then the grain of the first.
    ASSERT_EQ(run({"--preset", file("other.xml"), "--preset", "grain=" + file("look.xml"), "--export-preset",
                   file("mixed.xml")}),
              0)
        << err_.str();
    const Members look = membersOf(file("look.xml")), other = membersOf(file("other.xml"));
    const Members mixed = membersOf(file("mixed.xml"));
    ASSERT_EQ(mixed.size(), other.size());
    int grainMembers = 0;
    for (const auto& [name, text] : mixed) {
        const bool grain = name.rfind("grain_", 0) == 0;
        grainMembers += grain ? 1 : 0;
        EXPECT_EQ(text, grain ? look.at(name) : other.at(name)) << name;
    }
    EXPECT_GT(grainMembers, 10);
    EXPECT_NE(look.at("grain_grainSize"), other.at("grain_grainSize"));
}

TEST_F(RenderPresetsTest, ARefusedPresetStopsTheRunBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::string text; // the file's content
        std::string form; // "" for the whole look, else "MODULE="
        const char* message;
    };
    const std::string notValid = "This file is not a valid preset file.";
    const std::vector<Case> cases = {
        {"truncated", presetText("Tessaline", "3").substr(0, 120), "", notValid.c_str()},
        {"another product", presetText("Vellichor", "3"), "grain=", notValid.c_str()},
        {"more recent", presetText("Tessaline", "4"),
         "halation=", "a more recent version than the current plugin instance (v. 1.3)."},
        // Loaded by the plug-in, but with a warning that the look may differ.
        {"older", presetText("Tessaline", "2"), "", "Tessaline - Preset Version Mismatch Detected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string preset = file(std::string(c.what) + ".xml");
        std::ofstream(preset) << c.text;
        const Strings before = contents();
        EXPECT_EQ(run({"--preset", c.form + preset, "--export-preset", file("exported.xml"), kChart, file("out.exr")}),
                  1);
        EXPECT_NE(err_.str().find("plug-in "), std::string::npos) << err_.str();
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        EXPECT_NE(err_.str().find("tessaline-render: the preset " + preset + " was refused"), std::string::npos)
            << err_.str();
        EXPECT_EQ(contents(), before);
    }
}

TEST_F(RenderPresetsTest, AnExportThatCannotBeWrittenFailsAndLeavesNothing) {
    fs::create_directory(file("taken.xml"));
    const Strings before = contents();
    for (const std::string& target : {file("nowhere/look.xml"), file("taken.xml")}) {
        for (const Arguments& render : {Arguments{}, Arguments{kChart, file("out.exr")}}) {
            Arguments arguments = {"--export-preset", target};
            arguments.insert(arguments.end(), render.begin(), render.end());
            EXPECT_EQ(run(arguments), 1) << target;
            EXPECT_NE(err_.str().find("plug-in error: Tessaline - Preset Export\n  The look preset could not be "
                                      "exported to:\n  " +
                                      target),
                      std::string::npos)
                << err_.str();
            EXPECT_NE(err_.str().find("tessaline-render: the look could not be exported to " + target),
                      std::string::npos)
                << err_.str();
            EXPECT_EQ(contents(), before) << target;
        }
    }
}

TEST_F(RenderPresetsTest, ARunThatCannotReadItsInputExportsNothing) {
    EXPECT_EQ(run({"--export-preset", file("look.xml"), file("missing.exr"), file("out.exr")}), 1);
    EXPECT_NE(err_.str().find("cannot read "), std::string::npos) << err_.str();
    EXPECT_EQ(contents(), Strings{});
}

TEST_F(RenderPresetsTest, ListsTheShippedLooksOfTheDrtTargetAndTheUserLooks) {
    const fs::path userPresets = home_.makerFolder() / "Tessaline13" / "presets";
    fs::create_directories(userPresets);
    std::ofstream(userPresets / "Mine.xml") << presetText("Tessaline", "3");
    struct Case {
        Arguments sets;
        std::string key, label;
        /// A host without string choices knows the target by its label only.
        bool plainChoices = false;
    };
    const std::vector<Case> cases = {
        {{}, "aces20", "ACES 2.0"},
        {{"--set", "preset_drt_target=aces13"}, "aces13", "ACES 1.3"},
        {{"--set", "preset_drt_target=rcm"}, "rcm", "DaVinci RCM"},
        {{"--host-profile", "ofx14", "--set", "preset_drt_target=DaVinci RCM"}, "rcm", "DaVinci RCM", true},
    };
    for (const Case& c : cases) {
        // In the byte order of the file names: "Soft Skin.xml" comes before "Soft.xml".
        Strings shipped;
        for (const auto& entry : fs::directory_iterator(fs::path(TESSALINE_SHIPPED_PRESETS) / c.key))
            shipped.push_back(entry.path().filename().string());
        std::sort(shipped.begin(), shipped.end());
        ASSERT_GE(shipped.size(), 5u) << c.key;
        std::string menu = "  -- custom --\n";
        for (const auto& name : shipped) menu += "  [PAVO] " + fs::path(name).stem().string() + "\n";
        menu += "  [USER] Mine\n";
        const std::string header =
            "Look presets for the DRT target " + (c.plainChoices ? c.label : c.key + " (" + c.label + ")") + "\n";

        Arguments arguments = c.sets;
        arguments.push_back("--list-presets");
        ASSERT_EQ(run(arguments), 0) << err_.str();
        // The whole look's menu, then each module's with presets: every one offers the same looks.
        const std::string listed = out_.str();
        ASSERT_TRUE(listed.starts_with(header + "\npreset_global\n" + menu)) << listed;
        std::istringstream sections(listed.substr(header.size()));
        int menus = 0;
        for (std::string blank, name; std::getline(sections, blank) && std::getline(sections, name); ++menus) {
            EXPECT_TRUE(name == "preset_global" || name.ends_with("_preset")) << name;
            std::string body;
            for (std::string line; sections.peek() == ' ' && std::getline(sections, line);) body += line + "\n";
            EXPECT_EQ(body, menu) << name;
        }
        EXPECT_GE(menus, 5) << listed;
    }
}

TEST_F(RenderPresetsTest, AFrameThePlugInRefusesFailsAndIsNotWritten) {
    // The plug-in hands frames above 16K back unchanged and says why: the run
    // passes its message on and writes nothing for that frame.
    render::writeImage(file("in.0001.exr"), ofxhost::ImageBuffer(16, 2), {}).commit();
    render::writeImage(file("in.0002.exr"), ofxhost::ImageBuffer(16385, 2), {}).commit();
    EXPECT_EQ(run({"--quiet", file("in.0002.exr"), file("out.exr")}), 1) << err_.str();
    EXPECT_EQ(err_.str(), "plug-in error: TESSALINE\n  Tessaline cannot render images with dimensions above 16K.\n"
                          "tessaline-render: the plug-in refused it (see its message above); nothing was written for "
                          "it\n");
    EXPECT_EQ(run({"--quiet", "--frames", "1-2", file("in.####.exr"), file("out.####.exr")}), 1) << err_.str();
    EXPECT_NE(err_.str().find("tessaline-render: frame 2: the plug-in refused it"), std::string::npos) << err_.str();
    EXPECT_EQ(contents(), (Strings{"in.0001.exr", "in.0002.exr", "out.0001.exr"}));
}

TEST_F(RenderPresetsTest, CommandLinesThatDoNotFit) {
    struct Case {
        Arguments arguments;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"--preset", "sparkle=" + file("a.xml"), "--list-presets"},
         "no module sparkle with presets; the modules with presets are freqSep, halation, diffusion, grain"},
        {{"--preset", "grain=", "--list-presets"}, "--preset expects FILE or MODULE=FILE"},
        {{"--list-presets", "--describe"}, "do not go together with --preset"},
        {{"--export-preset", file("a.xml"), "--frames", "1-2"}, "need INPUT and OUTPUT"},
        {{"--preset", file("a.xml")}, "expected INPUT and OUTPUT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.arguments), 2) << c.message;
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    }
    EXPECT_EQ(contents(), Strings{});
}

} // namespace
