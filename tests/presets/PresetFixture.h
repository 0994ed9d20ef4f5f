/*
 * Shared setup for the preset tests. FakeDialogs replaces the plug-in's dialogs: it records every
 * message and answers the file pickers with strings the test sets beforehand. PresetDoc builds
 * preset XML text by hand. PresetTest loads the linked plug-in into a new host and creates one
 * instance. start() must run before any helper that uses host or instance, because both are empty
 * until then. It installs the fake dialogs on the factory singleton before loading, and TearDown
 * removes them only after the host is gone. Path helpers put built-in presets in a bundle folder
 * of the test's own, user presets under the user folder, and exported or hand-written files in a
 * separate folder.
 */
#pragma once
// The plug-in linked into the test and driven through our host, with dialogs
// and file pickers that the test answers, and preset files it writes.

#include "plugin/PluginFixture.h"

#include "plugin/PluginFactory_Tessaline_v13.h"
#include "plugin/TessalinePlugin.h"
#include "presets/PresetLibrary.h"
#include "ui/IDialogs.h"

#include <map>
#include <set>
#include <vector>

extern "C" int OfxGetNumberOfPlugins(void);
extern "C" OfxPlugin* OfxGetPlugin(int nth);

namespace presettest {

/// Records every dialog and answers the pickers with what the test chose.
class FakeDialogs : public PAVO::IDialogs {
public:
    // One recorded dialog. The link stays empty and the width stays 0 for the kinds whose call
    // takes neither.
    struct Shown {
        std::string title, message, link;
        int icon = -1;
        int width = 0;
    };
    std::vector<Shown> shown;
    // What the open and save pickers return. The tests set them to an empty string to stand for a
    // cancelled picker.
    std::string openAnswer, saveAnswer;
    // Each picker call appends its arguments joined with '|', so one string lets a test check the
    // title, default name, extension and dialog id.
    std::vector<std::string> openTitles, saveDefaults;

    void showInfoMessage(const std::string& title, const std::string& message, int iconKind,
                         const std::string&) override {
        shown.push_back({title, message, "", iconKind, 0});
    }
    void showInfoMessageWithURL(const std::string& title, const std::string& message, const std::string& link,
                                const std::string&, int iconKind, const std::string&, int width) override {
        shown.push_back({title, message, link, iconKind, width});
    }
    void showInfoMessageWithHelpMail(const std::string& title, const std::string& message, int iconKind,
                                     const std::string&, int width) override {
        shown.push_back({title, message, "", iconKind, width});
    }
    bool showYesNoMessage(const std::string& title, const std::string& message, int iconKind, const std::string&,
                          const std::string&) override {
        shown.push_back({title, message, "", iconKind, 0});
        // Always answers no.
        return false;
    }
    // The input box always answers with an empty string.
    std::string showInputBox(const std::string&, const std::string&, const std::string&) override { return ""; }
    std::string openFileDialog(const std::string& title, const std::string& extension, const std::string& dialogId,
                               const std::string&) override {
        openTitles.push_back(title + "|" + extension + "|" + dialogId);
        return openAnswer;
    }
    std::string saveFileDialog(const std::string& title, const std::string& defaultFileName,
                               const std::string& extension, const std::string& dialogId, const std::string&) override {
        saveDefaults.push_back(title + "|" + defaultFileName + "|" + extension + "|" + dialogId);
        return saveAnswer;
    }
};

/// A preset document written by hand: the descriptive members, then classes of
/// members given as (name, text).
struct PresetDoc {
    std::string pluginName = "Tessaline";
    std::string major = "1", minor = "3";
    std::string drtTarget; // written only when not empty
    // Class name mapped to its members. std::map writes the classes sorted by name, while members
    // keep the order given.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> classes;

    // Writes the root, then the three version members at indent 4, the optional drtTarget, and
    // each class at indent 4 with its members at indent 8. Values go in verbatim, so a test can
    // plant any text, such as "abc" or "nan".
    std::string text() const {
        std::string out = "<SerializableClass Type=\"Serializable\" Version=\"1\">\n";
        const auto member = [&](int indent, const std::string& name, const std::string& value) {
            out += std::string(indent, ' ') + "<Member Name=\"" + name + "\">" + value + "</Member>\n";
        };
        member(4, "pluginName", pluginName);
        member(4, "pluginVersionMajor", major);
        member(4, "pluginVersionMinor", minor);
        if (!drtTarget.empty()) member(4, "drtTarget", drtTarget);
        for (const auto& [name, members] : classes) {
            out += "    <Class Name=\"" + name + "\" Type=\"" + name + "\" Version=\"1\">\n";
            for (const auto& [key, value] : members) member(8, key, value);
            out += "    </Class>\n";
        }
        return out + "</SerializableClass>\n";
    }
};

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    // Missing parent folders are created first, so tests can write into folders that do not exist
    // yet. Binary mode keeps the '\n' line ends as written.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class PresetTest : public plugintest::PluginTest {
protected:
    FakeDialogs dialogs;
    ofxhost::Instance* instance = nullptr;

    /// A bundle folder of the test's own, whose built-in presets the test writes.
    std::filesystem::path bundle() const { return home.root() / "Tessaline.ofx.bundle"; }
    std::filesystem::path builtIn(const std::string& drt, const std::string& file) const {
        return bundle() / "Contents" / "Resources" / "presets" / drt / file;
    }
    std::filesystem::path userPreset(const std::string& file) const { return userFolder() / "presets" / file; }
    std::filesystem::path outside(const std::string& file) const { return home.root() / "elsewhere" / file; }

    /// Loads the linked plug-in from `bundleFolder` (the test's own by default).
    void start(const std::filesystem::path& bundleFolder = {}, ofxhost::HostOptions options = {}) {
        // An empty argument means the test's own bundle folder, which start() creates.
        const std::filesystem::path folder = bundleFolder.empty() ? bundle() : bundleFolder;
        std::filesystem::create_directories(folder);
        // Installed before the plug-in is loaded, so the plug-in's dialogs reach the fake.
        PAVO::PluginFactory_Tessaline_v13::instance().setDialogs(&dialogs);
        host = std::make_unique<ofxhost::Host>(std::move(options));
        const ofxhost::LoadOutcome outcome = host->loadLinked(folder, {&OfxGetNumberOfPlugins, &OfxGetPlugin});
        // An ASSERT in a void helper only returns from start(). On a failed load, instance stays
        // null and the test carries on with it.
        ASSERT_TRUE(outcome.ok()) << outcome.failedAction;
        instance = &host->createInstance();
    }

    // Violations are checked only when start() made a host. The host is destroyed before the
    // factory singleton drops its pointer to this fixture's dialogs member.
    void TearDown() override {
        if (host) {
            EXPECT_TRUE(host->violations().empty());
        }
        host.reset();
        PAVO::PluginFactory_Tessaline_v13::instance().setDialogs(nullptr);
    }

    // Reads kOfxPropInstanceData and casts it first to OFX::ImageEffect, then down to
    // TessalinePlugin. The stored pointer must therefore be an ImageEffect pointer to an object
    // that is a TessalinePlugin.
    static PAVO::TessalinePlugin& plugin(ofxhost::Instance& effect) {
        void* data = nullptr;
        effect.properties().getValue(kOfxPropInstanceData, 0, data);
        return *static_cast<PAVO::TessalinePlugin*>(static_cast<OFX::ImageEffect*>(data));
    }
    // The preset library held by the factory singleton, reached without going through an instance.
    static PAVO::PresetLibrary& library() { return *PAVO::PluginFactory_Tessaline_v13::instance().getPresetLibrary(); }

    std::string text(const std::string& name) const { return instance->paramAs<std::string>(name); }

    /// Every parameter value of an instance, by name.
    static std::map<std::string, ofxhost::ParamValue> values(const ofxhost::Instance& effect) {
        std::map<std::string, ofxhost::ParamValue> all;
        // Parameters whose hasValue is false are left out, so the map holds only those that carry
        // a value.
        for (const auto& p : effect.params().params())
            if (p->hasValue()) all[p->name()] = p->value();
        return all;
    }

    /// The option values of a string-choice menu.
    std::vector<std::string> options(const std::string& menu) const {
        // Reads the dimension of kOfxParamPropChoiceEnum to get the option count, then reads each
        // option string by index in menu order.
        const auto& props = instance->parameter(menu).properties();
        int count = 0;
        props.dimension(kOfxParamPropChoiceEnum, count);
        std::vector<std::string> values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) props.getValue(kOfxParamPropChoiceEnum, i, values[static_cast<size_t>(i)]);
        return values;
    }

    /// Loads `path` as an external file through a module's or the global load button.
    void loadExternal(const std::string& button, const std::filesystem::path& path) {
        // The answer must be set before the press, because pressing the button opens the picker
        // that returns it.
        dialogs.openAnswer = path.string();
        instance->pressButton(button);
    }
};

} // namespace presettest
