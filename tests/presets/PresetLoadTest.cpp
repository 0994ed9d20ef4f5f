// Looks saved and loaded through our host: round trips, version rules, menus,
// and files that must leave the look as it was.

#include "presets/PresetFixture.h"

#include "presets/PresetTransfer.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using presettest::PresetDoc;
using presettest::writeFile;

// The message shown for any file refused as unreadable or not made for this plug-in. The
// other-product, malformed and vanished-file tests all expect it.
const std::string kNotValid =
    "This file is not a valid preset file.\n\nPlease contact the support if you need assistance.";

/// A double written with six decimals and read back in single precision.
double sixDecimalsInFloat(double value) {
    char text[64];
    // %f writes six decimals and stof rounds the result to float. For example, 0.3141592 becomes
    // "0.314159" and comes back as the float nearest 0.314159, which is the value expectSameLook
    // expects after a load.
    std::snprintf(text, sizeof text, "%f", value);
    return static_cast<double>(std::stof(text));
}

// Any name containing "preset" counts as bookkeeping, such as the menus and the last_ and recall_
// labels, and is left out of look comparisons.
bool isPresetBookkeeping(const std::string& name) { return name.find("preset") != std::string::npos; }
/// Texture module values that presets hold (the grain's solid visualisation colour is a viewing aid).
bool isTextureModuleParam(const std::string& name) {
    // This name has the grain_ prefix but is excluded, so its value is compared exactly instead of
    // through six-decimal rounding.
    if (name == "grain_grainVisuSolid") return false;
    // rfind(m, 0) == 0 is a prefix test, because rfind from position 0 can only match at the
    // start.
    for (const char* m : {"freqSep_", "halation_", "diffusion_", "grain_"})
        if (name.rfind(m, 0) == 0) return true;
    return false;
}

/// Values a hand-made look sets across every texture module.
const std::vector<std::pair<std::string, ofxhost::ParamValue>> kLook{
    {"freqSep_enabled", true},
    {"freqSep_gain1_4", 0.3141592},
    {"halation_enabled", true},
    {"halation_blend", 0.6666666},
    {"halation_spatialStrength", 1.25},
    {"diffusion_enabled", true},
    {"diffusion_radius_diffParam", 2.7182818},
    {"grain_enabled", true},
    {"grain_grainSize", 1.2345678},
    {"grain_grainSeed", 4242},
    {"grain_grainCuratedColorsChoice", 1},
};

class PresetLoadTest : public presettest::PresetTest {
protected:
    // Sets every kLook value, which touches all four texture modules.
    void setLook(ofxhost::Instance& effect) {
        for (const auto& [name, value] : kLook) effect.setParam(name, value);
    }
    // Creates the target folder first, because an export into a missing folder fails, as
    // AFailedExportSaysSoAndLeavesNothing shows.
    std::filesystem::path exportLook(const std::string& file) {
        const std::filesystem::path path = outside(file);
        std::filesystem::create_directories(path.parent_path());
        dialogs.saveAnswer = path.string();
        instance->pressButton("preset_save");
        return path;
    }
    /// Every value of `after` equals `before`, texture module doubles as six decimals in single precision.
    void expectSameLook(const std::map<std::string, ofxhost::ParamValue>& before,
                        const std::map<std::string, ofxhost::ParamValue>& after,
                        const std::function<bool(const std::string&)>& covered) {
        // after.at throws if a name is missing, so after must hold every parameter that before
        // holds.
        for (const auto& [name, value] : before) {
            if (isPresetBookkeeping(name)) continue;
            const ofxhost::ParamValue& got = after.at(name);
            // Only doubles of covered names go through the six-decimal float rounding. Bools,
            // ints, strings and uncovered doubles must match exactly.
            if (covered(name) && std::holds_alternative<double>(value))
                EXPECT_EQ(std::get<double>(got), sixDecimalsInFloat(std::get<double>(value))) << name;
            else
                EXPECT_EQ(got, value) << name;
        }
    }
    // Gives the values of a newly created instance, which are the defaults. Each call adds another
    // instance to the host.
    std::map<std::string, ofxhost::ParamValue> defaults() {
        ofxhost::Instance& fresh = host->createInstance();
        return values(fresh);
    }
};

TEST_F(PresetLoadTest, TheWholeLookSurvivesExportAndLoadIntoAFreshInstance) {
    start();
    setLook(*instance);
    const auto exported = values(*instance);
    const std::filesystem::path file = exportLook("look.xml");
    // Loading into a new instance means the compared values can only come from the file. The
    // exporting instance stays on the host.
    instance = &host->createInstance();
    loadExternal("global_preset_load_external", file);
    expectSameLook(exported, values(*instance), isTextureModuleParam);
    // After a global external load, the global menu and its last label read "custom", the module
    // label reads "[EXT] " plus the file stem, and the global recall holds the file path.
    EXPECT_EQ(text("preset_global"), "custom");
    EXPECT_EQ(text("last_preset_global"), "custom");
    EXPECT_EQ(text("last_grain_preset"), "[EXT] look");
    EXPECT_EQ(text("recall_preset_global"), file.string());
}

TEST_F(PresetLoadTest, OneModuleSurvivesAndTheOthersKeepTheirValues) {
    start();
    setLook(*instance);
    const auto exported = values(*instance);
    const std::filesystem::path file = exportLook("look.xml");
    instance = &host->createInstance();
    // Taken from the new instance before the load, so non-halation values can be shown to stay at
    // what they were.
    const auto before = values(*instance);
    loadExternal("halation_preset_load_external", file);
    const auto after = values(*instance);
    const auto isHalation = [](const std::string& n) { return n.rfind("halation_", 0) == 0; };
    // Every non-halation, non-bookkeeping value must be unchanged by a load through the halation
    // button.
    for (const auto& [name, value] : exported)
        if (!isHalation(name) && !isPresetBookkeeping(name)) {
            EXPECT_EQ(after.at(name), before.at(name)) << name;
        }
    std::map<std::string, ofxhost::ParamValue> halationOnly;
    for (const auto& [name, value] : exported)
        if (isHalation(name)) halationOnly[name] = value;
    expectSameLook(halationOnly, after, isHalation);
    EXPECT_EQ(text("halation_preset"), "custom");
    EXPECT_EQ(text("last_halation_preset"), "[EXT] look");
    // A module load leaves that module's recall at "custom", unlike a global load, which stores
    // the path.
    EXPECT_EQ(text("recall_halation_preset"), "custom");
    // The grain label keeps its initial "-- none --" because only halation was loaded.
    EXPECT_EQ(text("last_grain_preset"), "-- none --");
}

TEST_F(PresetLoadTest, AGrainLookLoadedIntoGrainChangesNoOtherModule) {
    start();
    instance->setParam("halation_blend", 0.25);
    instance->setParam("diffusion_radius_diffParam", 3.0);
    instance->setParam("freqSep_gain1_2", 0.5);
    PresetDoc grain;
    // The file holds only a grain class, so a grain load has nothing to apply elsewhere.
    grain.classes["grain"] = {{"grain_enabled", "true"}, {"grain_grainSize", "2.500000"}};
    writeFile(outside("grain.xml"), grain.text());
    const auto before = values(*instance);
    loadExternal("grain_preset_load_external", outside("grain.xml"));
    const auto after = values(*instance);
    EXPECT_TRUE(std::get<bool>(after.at("grain_enabled")));
    // "2.500000" reads back exactly as 2.5, so an exact comparison works here.
    EXPECT_EQ(std::get<double>(after.at("grain_grainSize")), 2.5);
    for (const auto& [name, value] : before)
        if (name.rfind("grain_", 0) != 0 && !isPresetBookkeeping(name)) {
            EXPECT_EQ(after.at(name), value) << name;
        }
    // A same-version file loads with no dialog at all.
    EXPECT_TRUE(dialogs.shown.empty());
}

// Unlike a module load, a global load resets every member the file leaves out to its default. Here
// the halation, diffusion and freqSep values and grain_enabled all go back to their fresh values.
TEST_F(PresetLoadTest, AWholeLookSetsWhatTheFileLeavesOutToItsDefault) {
    start();
    const auto fresh = values(*instance);
    setLook(*instance);
    PresetDoc grain;
    grain.classes["grain"] = {{"grain_grainSize", "2.500000"}};
    writeFile(outside("grain.xml"), grain.text());
    loadExternal("global_preset_load_external", outside("grain.xml"));
    EXPECT_EQ(instance->paramAs<double>("grain_grainSize"), 2.5);
    for (const char* name : {"halation_blend", "diffusion_radius_diffParam", "freqSep_gain1_4", "grain_enabled"})
        EXPECT_EQ(instance->param(name), fresh.at(name)) << name;
}

struct VersionCase {
    const char* what;
    std::string pluginName, major, minor;
    OFX::ChangeReason reason;
    bool loads;
    std::string title;   // the dialog shown, "" for none
    std::string message; // its message
};

TEST_F(PresetLoadTest, VersionRules) {
    const std::string mismatch =
        "This preset was created in Tessaline v1.2. Your current plugin version is v1.3.\nThe preset has been loaded, "
        "but unexpected changes in the look may occur. Please review the result carefully to ensure consistency.\n\n"
        "We recommend converting the preset using the Preset Converter available here:";
    // A same-version file loads silently. An older minor version loads too, but shows the mismatch
    // dialog only when the change reason is UserEdited. A newer minor version, another major
    // version or another plug-in name is refused with a dialog whatever the reason.
    const std::vector<VersionCase> cases{
        {"same version", "Tessaline", "1", "3", OFX::ChangeReason::UserEdited, true, "", ""},
        {"older minor, chosen by the user", "Tessaline", "1", "2", OFX::ChangeReason::UserEdited, true,
         "Tessaline - Preset Version Mismatch Detected", mismatch},
        {"older minor, set by the plug-in", "Tessaline", "1", "2", OFX::ChangeReason::PluginEdited, true, "", ""},
        {"older minor, by a time change", "Tessaline", "1", "2", OFX::ChangeReason::Time, true, "", ""},
        {"more recent minor", "Tessaline", "1", "4", OFX::ChangeReason::UserEdited, false,
         "Tessaline - Preset not loaded",
         "This preset cannot be loaded.\n\nThe preset was created with Tessaline 1.4, a more recent version than the "
         "current plugin instance (v. 1.3)."},
        {"other major", "Tessaline", "2", "0", OFX::ChangeReason::UserEdited, false, "Tessaline - Preset not loaded",
         "This preset was created with a different version of Tessaline. It cannot be loaded."},
        {"other product", "Vellichor", "1", "3", OFX::ChangeReason::UserEdited, false, "Tessaline - Preset not loaded",
         kNotValid},
    };
    start();
    // The plug-in object is taken so loadPreset can be called directly with each case's change
    // reason, which a button press cannot choose.
    PAVO::TessalinePlugin& effect = plugin(*instance);
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset to 1.0 each round, so a refused load leaves 1.0 and an accepted one gives 3.0.
        instance->setParam("grain_grainSize", 1.0);
        dialogs.shown.clear();
        PresetDoc doc;
        doc.pluginName = c.pluginName, doc.major = c.major, doc.minor = c.minor;
        doc.classes["grain"] = {{"grain_grainSize", "3.000000"}};
        const std::filesystem::path file = outside(std::string(c.what) + ".xml");
        writeFile(file, doc.text());
        // The library wraps the file by its path, and loadPreset loads only the grain class from
        // that wrapper.
        const PAVO::PresetWrapper& wrapper = library().wrapperForPath(file.string());
        EXPECT_EQ(PAVO::loadPreset(effect, dialogs, wrapper, "grain", c.reason), c.loads);
        EXPECT_EQ(instance->paramAs<double>("grain_grainSize"), c.loads ? 3.0 : 1.0);
        // After every call, loaded or refused, the plug-in must have left its preset-applying
        // state.
        EXPECT_FALSE(effect.applyingPreset());
        if (c.title.empty()) {
            EXPECT_TRUE(dialogs.shown.empty());
            continue;
        }
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].title, c.title);
        EXPECT_EQ(dialogs.shown[0].message, c.message);
    }
}

// A file one minor version older loads through the grain button but shows one dialog with icon 1,
// width 450 and a link. The label still records the load as "[EXT] old".
TEST_F(PresetLoadTest, TheMismatchDialogLinksToTheConverter) {
    start();
    PresetDoc doc;
    doc.minor = "2";
    writeFile(outside("old.xml"), doc.text());
    loadExternal("grain_preset_load_external", outside("old.xml"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].icon, 1);
    EXPECT_EQ(dialogs.shown[0].width, 450);
    EXPECT_FALSE(dialogs.shown[0].link.empty());
    EXPECT_EQ(text("last_grain_preset"), "[EXT] old");
}

TEST_F(PresetLoadTest, TheDrtTargetRefillsEveryMenuAndChoosesCustom) {
    // A set of variants: aces13 twice and aces20 once, an aces13-tagged file placed in the aces20
    // folder, an untagged built-in, user files with .xml and .XML extensions, and a user file one
    // minor version older.
    PresetDoc aces13, aces20, mislabelled, untagged, user, oldUser;
    aces13.drtTarget = "aces13";
    aces20.drtTarget = "aces20";
    mislabelled.drtTarget = "aces13";
    oldUser.minor = "2";
    writeFile(builtIn("aces13", "Warm.xml"), aces13.text());
    writeFile(builtIn("aces13", "Cool.xml"), aces13.text());
    writeFile(builtIn("aces20", "Warm.xml"), aces20.text());
    writeFile(builtIn("aces20", "Elsewhere.xml"), mislabelled.text());
    writeFile(builtIn("aces20", "Untagged.xml"), untagged.text());
    writeFile(userPreset("Mine.xml"), user.text());
    writeFile(userPreset("Look.XML"), user.text());
    writeFile(userPreset("Old.xml"), oldUser.text());
    start();
    const std::string cool13 = builtIn("aces13", "Cool.xml").string(), warm13 = builtIn("aces13", "Warm.xml").string();
    const std::string warm20 = builtIn("aces20", "Warm.xml").string(), mine = userPreset("Mine.xml").string();
    const std::vector<std::string> menus{"preset_global", "freqSep_preset", "halation_preset", "diffusion_preset",
                                         "grain_preset"};
    // Before any target is chosen, every menu lists custom, the aces20 Warm file and Mine. The
    // mislabelled, untagged, upper-case-extension and older user files are all absent.
    for (const std::string& menu : menus) EXPECT_EQ(options(menu), (std::vector<std::string>{"custom", warm20, mine}));
    instance->setParam("preset_global", warm20);
    instance->setParam("grain_preset", mine);
    // Switching the target refills every menu with aces13's files, Cool before Warm, followed by
    // Mine. Every menu goes back to custom even though global and grain had been chosen.
    instance->setParam("preset_drt_target", std::string("aces13"));
    for (const std::string& menu : menus) {
        EXPECT_EQ(options(menu), (std::vector<std::string>{"custom", cool13, warm13, mine})) << menu;
        EXPECT_EQ(text(menu), "custom") << menu;
    }
    const std::string log = logText();
    // The older user preset is reported in the log as incompatible rather than listed.
    EXPECT_NE(log.find("User Preset '[USER] Old' is incompatible (supports version 1.2). It was not added to the "
                       "Preset Library. Please convert using PAVO Preset Converter."),
              std::string::npos);
    // The mislabelled built-in is dropped without any log line naming it.
    EXPECT_EQ(log.find("Elsewhere"), std::string::npos);
}

TEST_F(PresetLoadTest, ChoosingCustomLoadsNothing) {
    PresetDoc look;
    writeFile(userPreset("Mine.xml"), look.text());
    start();
    instance->setParam("preset_global", userPreset("Mine.xml").string());
    setLook(*instance);
    const auto before = values(*instance);
    // Choosing custom after a chosen preset must change no value and open no dialog.
    instance->setParam("preset_global", std::string("custom"));
    auto after = values(*instance);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Choosing a built-in look in the global menu records its path in the global menu, its last label
// and its recall, and in every module menu and recall. Each module's last label reads "[PAVO] "
// plus the file stem.
TEST_F(PresetLoadTest, ABuiltInLookIsRecordedInEveryMenu) {
    PresetDoc look;
    look.drtTarget = "aces20";
    look.classes["halation"] = {{"halation_enabled", "true"}};
    writeFile(builtIn("aces20", "Soft.xml"), look.text());
    start();
    const std::string soft = builtIn("aces20", "Soft.xml").string();
    instance->setParam("preset_global", soft);
    EXPECT_TRUE(instance->paramAs<bool>("halation_enabled"));
    EXPECT_EQ(text("preset_global"), soft);
    EXPECT_EQ(text("last_preset_global"), soft);
    EXPECT_EQ(text("recall_preset_global"), soft);
    for (const char* m : {"freqSep", "halation", "diffusion", "grain"}) {
        EXPECT_EQ(text(std::string(m) + "_preset"), soft) << m;
        EXPECT_EQ(text("last_" + std::string(m) + "_preset"), "[PAVO] Soft") << m;
        EXPECT_EQ(text("recall_" + std::string(m) + "_preset"), soft) << m;
    }
    // A hand edit afterwards is a hand edit again.
    instance->setParam("halation_blend", 0.5);
    // A hand edit after a load adds " (*)" to that module's label and returns the global menu to
    // custom.
    EXPECT_EQ(text("last_halation_preset"), "[PAVO] Soft (*)");
    EXPECT_EQ(text("preset_global"), "custom");
}

// After Mine is deleted and New is written, a refresh lists only New, yet the menus that had
// chosen Mine keep its path as their value.
TEST_F(PresetLoadTest, RefreshKeepsTheChosenValues) {
    PresetDoc look;
    writeFile(userPreset("Mine.xml"), look.text());
    start();
    const std::string mine = userPreset("Mine.xml").string();
    instance->setParam("grain_preset", mine);
    instance->setParam("preset_global", mine);
    std::filesystem::remove(mine);
    writeFile(userPreset("New.xml"), look.text());
    instance->pressButton("preset_refresh_user_presets");
    EXPECT_EQ(text("grain_preset"), mine);
    EXPECT_EQ(text("preset_global"), mine);
    EXPECT_EQ(options("grain_preset"), (std::vector<std::string>{"custom", userPreset("New.xml").string()}));
}

// Empty picker answers stand for cancelling. Both load buttons open the same picker title,
// extension and dialog id, and the save button proposes a default name once. Nothing changes and
// no message is shown.
TEST_F(PresetLoadTest, ACancelledPickerDoesNothing) {
    start();
    setLook(*instance);
    const auto before = values(*instance);
    dialogs.openAnswer = "";
    dialogs.saveAnswer = "";
    for (const char* button : {"global_preset_load_external", "grain_preset_load_external", "preset_save"})
        instance->pressButton(button);
    EXPECT_EQ(values(*instance), before);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.openTitles,
              std::vector<std::string>(2, "Tessaline - Load Preset File|xml|DialogID_PresetImportExport"));
    ASSERT_EQ(dialogs.saveDefaults.size(), 1u);
    // The 40 characters are "Preset Export Location|" (23) plus "Tessaline_preset_" (17). The
    // stamp that follows is not compared.
    EXPECT_EQ(dialogs.saveDefaults[0].substr(0, 40), "Preset Export Location|Tessaline_preset_");
    // The length is compared with a template using the yymmdd-HHMMSS pattern, so the stamp must
    // have exactly 13 characters.
    EXPECT_EQ(dialogs.saveDefaults[0].size(), std::string("Preset Export Location|Tessaline_preset_yymmdd-HHMMSS.xml"
                                                          "|xml|DialogID_PresetImportExport")
                                                  .size());
}

// An export shows one success dialog naming the path. It writes eight fixed header lines, a
// creation-date line and an empty global class, each module class exactly once, and the closing
// root tag.
TEST_F(PresetLoadTest, ExportWritesTheDocumentAndSaysWhere) {
    start();
    const std::filesystem::path file = exportLook("look.xml");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Tessaline - Preset Export");
    EXPECT_EQ(dialogs.shown[0].message, "Look Preset successfully exported to:\n" + file.string());
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 11u);
    const std::vector<std::string> head{"<SerializableClass Type=\"Serializable\" Version=\"1\">",
                                        "    <Member Name=\"pluginName\">Tessaline</Member>",
                                        "    <Member Name=\"pluginVersionMajor\">1</Member>",
                                        "    <Member Name=\"pluginVersionMinor\">3</Member>",
                                        "    <Member Name=\"pluginVersionPatch\">1</Member>",
                                        "    <Member Name=\"hostNameOnExport\">uk.co.pavo.tessaline-render</Member>",
                                        "    <Member Name=\"OSTypeOnExport\">linux</Member>",
                                        "    <Member Name=\"colorEngineVersion\">0</Member>"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8), head);
    // Only the "20" at the start of the year is checked, since the time of export varies.
    EXPECT_EQ(lines[8].rfind("    <Member Name=\"dateAndTimeOfCreation\">20", 0), 0u) << lines[8];
    EXPECT_EQ(lines[9], "    <Class Name=\"global\" Type=\"global\" Version=\"1\">");
    EXPECT_EQ(lines[10], "    </Class>");
    for (const char* m : {"freqSep", "halation", "diffusion", "grain"}) {
        const std::string open = std::string("    <Class Name=\"") + m + "\" Type=\"" + m + "\" Version=\"1\">";
        EXPECT_EQ(std::count(lines.begin(), lines.end(), open), 1) << m;
    }
    EXPECT_EQ(lines.back(), "</SerializableClass>");
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

// Two targets that cannot be written: one in a folder that does not exist, and one whose path is
// an existing folder. Each must give one error dialog with icon 2 whose message starts with the
// target path.
TEST_F(PresetLoadTest, AFailedExportSaysSoAndLeavesNothing) {
    start();
    std::filesystem::create_directories(outside("taken.xml"));
    for (const std::filesystem::path& target : {outside("gone/look.xml"), outside("taken.xml")}) {
        dialogs.shown.clear();
        dialogs.saveAnswer = target.string();
        instance->pressButton("preset_save");
        ASSERT_EQ(dialogs.shown.size(), 1u) << target;
        EXPECT_EQ(dialogs.shown[0].title, "Tessaline - Preset Export");
        EXPECT_EQ(dialogs.shown[0].icon, 2);
        EXPECT_EQ(dialogs.shown[0].message.rfind("The look preset could not be exported to:\n" + target.string(), 0),
                  0u);
    }
    // The failed export must not create the missing parent folder.
    EXPECT_FALSE(std::filesystem::exists(outside("gone")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside("")), {}), 1); // the folder "taken.xml"
}

struct BadFile {
    const char* what;
    std::string text;
    const char* logged; // part of the log line that says why
};

// whole is a valid grain-only document. withGrain adds a halation class beside the given grain
// members, so a global load that wrongly went ahead would also change halation.
std::vector<BadFile> badFiles() {
    PresetDoc valid;
    valid.classes["grain"] = {{"grain_grainSize", "2.000000"}, {"grain_enabled", "true"}};
    const std::string whole = valid.text();
    const auto withGrain = [](std::vector<std::pair<std::string, std::string>> members) {
        PresetDoc doc;
        doc.classes["grain"] = std::move(members);
        doc.classes["halation"] = {{"halation_blend", "0.100000"}};
        return doc.text();
    };
    // The root is followed by 200 Class elements that are opened but never closed.
    std::string deep = "<SerializableClass Type=\"Serializable\" Version=\"1\">";
    for (int i = 0; i < 200; ++i) deep += "<Class Name=\"grain\">";
    std::string huge = whole;
    // 10 << 20 is 10,485,760 spaces, inserted before the closing root tag so the file passes ten
    // megabytes.
    huge.insert(huge.find("</SerializableClass>"), std::string(10 << 20, ' '));
    // A DOCTYPE with entity declarations is placed before the document. The nine characters of
    // "Tessaline" in the name member are replaced by the reference &b;.
    const std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                               "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                               whole.substr(0, whole.find("Tessaline")) + "&b;" +
                               whole.substr(whole.find("Tessaline") + 9);
    PresetDoc noName;
    noName.pluginName = "";
    // Each case pairs a file with the fragment the log must contain, naming why the file was
    // refused.
    return {
        {"truncated", whole.substr(0, whole.size() / 2), "not well-formed"},
        {"not a number", withGrain({{"grain_grainSize", "abc"}}), "grain_grainSize"},
        {"beyond single precision", withGrain({{"grain_grainSize", "1e39"}}), "out of range"},
        {"not finite", withGrain({{"grain_grainSize", "nan"}}), "out of range"},
        {"outside the control's range", withGrain({{"grain_grainSize", "400.000000"}}), "outside the range"},
        {"choice beyond its options", withGrain({{"grain_grainCuratedColorsChoice", "99"}}), "outside the range"},
        {"invalid UTF-8", withGrain({{"grain_grainSize", "2.0\xC3\x28"}}), "UTF-8"},
        {"entity declarations", laughs, "document type"},
        {"ten megabytes", huge, "larger than"},
        {"deep nesting", deep, "nested deeper"},
        {"no plug-in name", noName.text(), "missing critical information"},
        {"another root", "<Look><Member Name=\"pluginName\">Tessaline</Member></Look>", "missing critical"},
        {"version without digits",
         [] {
             PresetDoc d;
             // A version with no digits, so parsing it as an integer fails.
             d.major = "one";
             return d.text();
         }(),
         "invalid stoi argument"},
        {"a folder", "", "not a regular file"},
    };
}

TEST_F(PresetLoadTest, MalformedFilesLeaveTheLookUntouched) {
    start();
    setLook(*instance);
    // Each bad file is tried through both the global and the grain button. The look must stay as
    // it was, and exactly one not-valid dialog with icon 1 must appear. The log must name the
    // reason, and the plug-in must have left its preset-applying state.
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.what);
        const std::filesystem::path file = outside(std::string(bad.what) + ".xml");
        if (std::string(bad.what) == "a folder")
            std::filesystem::create_directories(file);
        else
            writeFile(file, bad.text);
        for (const char* button : {"global_preset_load_external", "grain_preset_load_external"}) {
            const auto before = values(*instance);
            dialogs.shown.clear();
            loadExternal(button, file);
            EXPECT_EQ(values(*instance), before) << button;
            // Whatever the reason, the user is told that the file was not loaded.
            ASSERT_EQ(dialogs.shown.size(), 1u) << button;
            EXPECT_EQ(dialogs.shown[0].title, "Tessaline - Preset not loaded") << button;
            EXPECT_EQ(dialogs.shown[0].message, kNotValid) << button;
            EXPECT_EQ(dialogs.shown[0].icon, 1) << button;
        }
        EXPECT_NE(logText().find(bad.logged), std::string::npos) << bad.logged;
        EXPECT_FALSE(plugin(*instance).applyingPreset());
    }
    // After every refusal a hand edit is still a hand edit.
    instance->setParam("last_grain_preset", std::string("[USER] Mine"));
    instance->setParam("grain_grainSize", 1.5);
    EXPECT_EQ(text("last_grain_preset"), "[USER] Mine (*)");
}

// The file of a listed user preset is deleted after start. Choosing it in either menu shows the
// not-valid dialog and puts the menu back to custom.
TEST_F(PresetLoadTest, AListedPresetWhoseFileVanishedIsRefusedWithTheNotValidDialog) {
    PresetDoc look;
    writeFile(userPreset("Mine.xml"), look.text());
    start();
    const std::string mine = userPreset("Mine.xml").string();
    std::filesystem::remove(mine);
    for (const char* menu : {"preset_global", "grain_preset"}) {
        dialogs.shown.clear();
        instance->setParam(menu, mine);
        ASSERT_EQ(dialogs.shown.size(), 1u) << menu;
        EXPECT_EQ(dialogs.shown[0].message, kNotValid) << menu;
        EXPECT_EQ(dialogs.shown[0].icon, 1) << menu;
        EXPECT_EQ(text(menu), "custom") << menu; // back to the recalled value
    }
}

TEST_F(PresetLoadTest, UnknownMembersAreIgnored) {
    start();
    PresetDoc doc;
    // An unknown member, a member that names a menu, and an unknown class are all skipped. The
    // known grain_grainSize still loads with no dialog, and the grain menu stays custom.
    doc.classes["grain"] = {{"grain_grainSize", "2.000000"}, {"grain_noSuchThing", "7"}, {"grain_preset", "x"}};
    doc.classes["sparkle"] = {{"sparkle_amount", "1.0"}};
    writeFile(outside("extra.xml"), doc.text());
    loadExternal("grain_preset_load_external", outside("extra.xml"));
    EXPECT_EQ(instance->paramAs<double>("grain_grainSize"), 2.0);
    EXPECT_EQ(text("grain_preset"), "custom");
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(PresetLoadTest, EveryShippedLookLoadsWithoutAWarning) {
    // Uses the real bundle's presets, so every look that ships is loaded for every target.
    start(TESSALINE_BUNDLE_DIR);
    size_t looks = 0;
    for (const auto& [key, label] : library().drtTargets()) {
        instance->setParam("preset_drt_target", key);
        // Each option other than custom is chosen in turn. Its recall must hold its path, and the
        // halation label must start with "[PAVO] ".
        for (const std::string& path : options("preset_global")) {
            if (path == "custom") continue;
            ++looks;
            instance->setParam("preset_global", path);
            EXPECT_EQ(text("recall_preset_global"), path);
            EXPECT_EQ(text("last_halation_preset").substr(0, 7), "[PAVO] ") << path;
        }
    }
    EXPECT_GE(looks, 15u); // at least five looks for each of the three targets
    EXPECT_TRUE(dialogs.shown.empty());
    // From the library's scan on: the log of the start itself is not the looks' business.
    const std::string full = logText();
    // Only the log from the "Bundle path: " line onward is checked for warnings and errors.
    const std::string log = full.substr(full.find("Bundle path: "));
    EXPECT_EQ(log.find("[warning]"), std::string::npos) << log;
    EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
}

// For each target, the halation menu must list Soft.xml from that target's own folder in the real
// bundle.
TEST_F(PresetLoadTest, TheHalationLookSoftIsShippedForEveryTarget) {
    start(TESSALINE_BUNDLE_DIR);
    for (const auto& [key, label] : library().drtTargets()) {
        instance->setParam("preset_drt_target", key);
        const std::string soft = std::string(TESSALINE_BUNDLE_DIR) + "/Contents/Resources/presets/" + key + "/Soft.xml";
        const std::vector<std::string> menu = options("halation_preset");
        EXPECT_NE(std::find(menu.begin(), menu.end(), soft), menu.end()) << key;
    }
}

} // namespace
