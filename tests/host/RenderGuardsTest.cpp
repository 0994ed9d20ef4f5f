// What tessaline-render does so that a run never surprises: looks applied
// before the values set beside them, inputs never written over, a word when
// the picture will not change, sizes in proportion to the frame, messages
// that say what to do next, and runs that resume where they stopped. Run
// in-process against the built bundle.

#include "ImageFiles.h"
#include "RenderRunTest.h"

#include <regex>

namespace {

namespace fs = std::filesystem;
using rendertest::Arguments;
using rendertest::bytesOf;
using rendertest::Strings;

const std::string kChart = "builtin:chart:64x36";
const std::string kGentle = "[PAVO] Gentle 35mm";

class RenderGuardsTest : public rendertest::RenderRunTest {
protected:
    RenderGuardsTest() : RenderRunTest(TESSALINE_BUNDLE_DIR) {}

    /// The value the preset file `name` holds for `member`.
    std::string memberOf(const std::string& name, const std::string& member) const {
        const std::regex pattern("<Member Name=\"" + member + "\">([^<]*)</Member>");
        std::smatch found;
        const std::string text = bytesOf(file(name));
        return std::regex_search(text, found, pattern) ? found[1].str() : "";
    }
    /// Writes the chart to `name` (a PNG unless the name says otherwise).
    void writeChart(const std::string& name) { ASSERT_EQ(run({"-q", kChart, file(name)}), 0) << err_.str(); }
};

TEST_F(RenderGuardsTest, LooksApplyFirstAndTheSetsBesideThemAfter) {
    // The look sets a grain size of its own; the value set beside it stays, on either side of it.
    for (const Arguments& order : {Arguments{"--set", "grain_grainSize=2", "--set", "preset_global=" + kGentle},
                                   Arguments{"--set", "preset_global=" + kGentle, "--set", "grain_grainSize=2"}}) {
        Arguments arguments = order;
        arguments.insert(arguments.end(), {"--export-preset", file("look.xml")});
        ASSERT_EQ(run(arguments), 0) << err_.str();
        EXPECT_EQ(memberOf("look.xml", "grain_grainSize"), "2.000000");
        EXPECT_EQ(memberOf("look.xml", "grain_enabled"), "true"); // the look's own value
    }
    // Looks apply in their order: a module's preset after the whole look replaces that module's part.
    ASSERT_EQ(run({"--set", "preset_global=" + kGentle, "--export-preset", file("gentle.xml")}), 0) << err_.str();
    ASSERT_EQ(run({"--set", "grain_grainSize=3", "--export-preset", file("coarse.xml")}), 0) << err_.str();
    ASSERT_EQ(run({"--preset", "grain=" + file("coarse.xml"), "--preset", file("gentle.xml"), "--export-preset",
                   file("last.xml")}),
              0)
        << err_.str();
    EXPECT_EQ(memberOf("last.xml", "grain_grainSize"), memberOf("gentle.xml", "grain_grainSize"));
    ASSERT_EQ(run({"--preset", file("gentle.xml"), "--preset", "grain=" + file("coarse.xml"), "--export-preset",
                   file("last.xml")}),
              0)
        << err_.str();
    EXPECT_EQ(memberOf("last.xml", "grain_grainSize"), "3.000000");
}

TEST_F(RenderGuardsTest, AnInputIsNeverWrittenOver) {
    writeChart("c.png");
    for (const int frame : {1, 2, 3}) writeChart("in." + std::to_string(frame).insert(0, 4 - 1, '0') + ".png");
    fs::create_hard_link(file("c.png"), file("other-name.png"));
    fs::create_symlink(file("c.png"), file("link.png"));
    const std::string original = bytesOf(file("c.png"));
    struct Case {
        Arguments arguments;
        const char* written;
    };
    const std::vector<Case> cases = {
        {{file("c.png"), file("c.png")}, "c.png"},
        {{file("c.png"), file("sub/../c.png")}, "c.png"},
        {{file("c.png"), file("other-name.png")}, "other-name.png"},
        {{file("c.png"), file("link.png")}, "link.png"},
        {{file("c.png"), file("out.exr"), "--before-after", file("c.png")}, "c.png"},
        {{"--frames", "1-3", file("in.####.png"), file("in.%04d.png")}, "in.0001.png"},
    };
    const Strings before = contents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        EXPECT_EQ(run(c.arguments), 2);
        EXPECT_NE(err_.str().find(std::string(c.written) + " is an input file of this run"), std::string::npos)
            << err_.str();
    }
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(bytesOf(file("c.png")), original);
}

TEST_F(RenderGuardsTest, SaysWhenThePictureWillNotChange) {
    struct Case {
        Arguments options;
        const char* said; // nothing: no word
    };
    const std::vector<Case> cases = {
        {{}, "every texture module is off"},
        {{"--set", "grain_enabled=true"}, nullptr},
        {{"--set", "grain_enabled=true", "--render-scale", "0.5"}, "--set globalSettings_previewTextures=true"},
        {{"--set", "grain_enabled=true", "--thumbnail"}, "skips the texture modules"},
        {{"--set", "grain_enabled=true", "--render-scale", "0.5", "--set", "globalSettings_previewTextures=true"},
         nullptr},
    };
    for (const Case& c : cases) {
        Arguments arguments = c.options;
        arguments.insert(arguments.end(), {kChart, file("out.exr")});
        ASSERT_EQ(run(arguments), 0) << err_.str();
        const bool said = err_.str().find("texture module") != std::string::npos;
        EXPECT_EQ(said, c.said != nullptr) << err_.str();
        if (c.said) {
            EXPECT_NE(err_.str().find(c.said), std::string::npos) << err_.str();
        }
    }
    // --quiet keeps it to errors and warnings.
    ASSERT_EQ(run({"-q", kChart, file("out.exr")}), 0);
    EXPECT_EQ(err_.str(), "");
}

TEST_F(RenderGuardsTest, SizesFollowTheFrameUnlessTheCommandLineSetsTheFactor) {
    struct Case {
        std::string input;
        Arguments options;
        const char* said; // nothing: the factor the command line set, no word
    };
    const std::vector<Case> cases = {
        {"builtin:chart:64x2160", {}, "resolution factor auto: 2 for frames 2160 lines high"},
        {"builtin:chart:64x540", {}, "resolution factor auto: 0.5 for frames 540 lines high"},
        // Stills and proxies go below the custom factor's 0.6, down to a quarter.
        {"builtin:chart:64x270", {}, "resolution factor auto: 0.25 for frames 270 lines high"},
        {"builtin:chart:64x36", {}, "resolution factor auto: 0.25 for frames 36 lines high"},
        {"builtin:chart:64x2160", {"--set", "globalSettings_resolution=1"}, nullptr},
        {"builtin:chart:64x2160", {"--set", "globalSettings_resolutionCustom=1.5"}, nullptr},
    };
    for (const Case& c : cases) {
        Arguments arguments = c.options;
        arguments.insert(arguments.end(), {"--set", "grain_enabled=true", c.input, file("out.exr")});
        ASSERT_EQ(run(arguments), 0) << err_.str();
        if (c.said) {
            EXPECT_NE(err_.str().find(c.said), std::string::npos) << err_.str();
        } else {
            EXPECT_EQ(err_.str().find("resolution factor"), std::string::npos) << err_.str();
        }
    }
    // "auto" renders a UHD frame as "UHD / 4K" does.
    ASSERT_EQ(run({"-q", "--set", "grain_enabled=true", "builtin:chart:64x2160", file("auto.exr")}), 0);
    ASSERT_EQ(run({"-q", "--set", "grain_enabled=true", "--set", "globalSettings_resolution=UHD",
                   "builtin:chart:64x2160", file("uhd.exr")}),
              0)
        << err_.str();
    EXPECT_EQ(bytesOf(file("auto.exr")), bytesOf(file("uhd.exr")));
}

TEST_F(RenderGuardsTest, MessagesSayWhatToDoNext) {
    std::ofstream(file("broken.xml")) << "<SerializableClass";
    struct Case {
        Arguments arguments;
        int exitStatus;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        // A preset file that does not exist, named as a shipped look is.
        {{"--preset", "Gentle 35mm", kChart, file("out.exr")},
         1,
         {"does not exist", "--set \"preset_global=" + kGentle + "\""}},
        {{"--preset", "grain=Gentle 35mm.xml", kChart, file("out.exr")}, 1, {"--set \"grain_preset=" + kGentle}},
        {{"--preset", "nowhere.xml", kChart, file("out.exr")}, 1, {"nowhere.xml does not exist"}},
        // A refused preset: the reason the plug-in's log gives, and where the log is.
        {{"--preset", file("broken.xml"), kChart, file("out.exr")}, 1, {"the plug-in's log (", ") says: "}},
        // A label that is one option's whole text, though also part of another's.
        {{"--set", "preset_global=Soft", "--export-preset", file("soft.xml")}, 0, {}},
        // Words several options hold: those are listed.
        {{"--set", "preset_global=PAVO", kChart, file("out.exr")},
         2,
         {"fits several choices of preset_global", "[PAVO] Soft Skin  (", "[PAVO] Soft  ("}},
        // A misspelt parameter: the names it may have meant.
        {{"--set", "grain_grainSiz=2", kChart, file("out.exr")}, 2, {"did you mean grain_grainSize"}},
        {{"--set", "halation_enable=true", kChart, file("out.exr")}, 2, {"did you mean halation_enabled"}},
        // Half samples in a TIFF file: why not, and what to use.
        {{"--format", "half", kChart, file("out.tif")}, 2, {"no half TIFF", ".exr holds half"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
        EXPECT_EQ(run(c.arguments), c.exitStatus) << err_.str();
        for (const std::string& text : c.said) EXPECT_NE(err_.str().find(text), std::string::npos) << err_.str();
    }
    EXPECT_FALSE(fs::exists(file("out.exr")));
    EXPECT_FALSE(fs::exists(file("out.tif")));
}

TEST_F(RenderGuardsTest, SkipExistingKeepsCompleteFramesAndRendersTheRest) {
    const Arguments render = {"--frames", "1-4", kChart, file("o.####.exr")};
    ASSERT_EQ(run(render), 0) << err_.str();
    const std::string frame1 = bytesOf(file("o.0001.exr"));
    fs::remove(file("o.0002.exr"));
    std::ofstream(file("o.0003.exr")) << "cut short";
    // A frame of another size (an earlier run at another scale) is rendered again.
    ASSERT_EQ(run({"-q", "builtin:chart:32x18", file("o.0004.exr")}), 0);
    const auto written = fs::last_write_time(file("o.0001.exr"));

    Arguments resume = render;
    resume.push_back("--skip-existing");
    ASSERT_EQ(run(resume), 0) << err_.str();
    EXPECT_EQ(fs::last_write_time(file("o.0001.exr")), written);
    EXPECT_EQ(bytesOf(file("o.0001.exr")), frame1);
    for (const char* frame : {"o.0002.exr", "o.0003.exr", "o.0004.exr"})
        EXPECT_EQ(bytesOf(file(frame)), frame1) << frame; // without textures every frame of the chart is alike
    EXPECT_NE(err_.str().find("frame 1 (1/4) complete in "), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("3 frame(s) in "), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("1 complete already and kept"), std::string::npos) << err_.str();
}

TEST_F(RenderGuardsTest, ListsEveryParameterOnOneReadableLine) {
    ASSERT_EQ(run({"--list-params"}), 0) << err_.str();
    std::istringstream lines(out_.str());
    bool drtTarget = false, lookMenu = false;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 200u) << line;
        EXPECT_EQ(line.find(".xml"), std::string::npos) << line; // no preset paths
        drtTarget = drtTarget || line.starts_with("preset_drt_target ");
        lookMenu = lookMenu || std::regex_search(line, std::regex("^preset_global .*look preset \\[[0-9]+ looks\\]$"));
    }
    EXPECT_TRUE(drtTarget) << out_.str();
    EXPECT_TRUE(lookMenu) << out_.str();
    // The choices --set takes follow their parameter, one a line.
    EXPECT_NE(out_.str().find("[14 choices:]\n    0  ACES | ACEScct / ACES AP1\n"), std::string::npos);
    EXPECT_NE(out_.str().find("    aces13  ACES 1.3\n"), std::string::npos);
}

} // namespace
