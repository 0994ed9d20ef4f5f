// The plug-in as a host sees it: record, description, clips, load and unload,
// the FilmLight variants and the GPU memory actions.

#include "PluginFixture.h"

#include <ofx/ofxColour.h>
#include <ofx/ofxFilmLight.h>
#include <ofx/ofxGPURender.h>

#include <algorithm>
#include <optional>
#include <variant>

namespace plugintest {
namespace {

using ofxhost::PropValues;
using Strings = std::vector<std::string>;
using Ints = std::vector<int>;

TEST_F(PluginTest, RecordIdentifiesTheEffect) {
    loadOrFail();
    const ofxhost::PluginRecord& record = host->plugin();
    EXPECT_EQ(record.api, "OfxImageEffectPluginAPI");
    EXPECT_EQ(record.apiVersion, 1);
    EXPECT_EQ(record.identifier, "pavo.tessaline.1.3");
    EXPECT_EQ(record.versionMajor, 1u);
    EXPECT_EQ(record.versionMinor, 3u);
}

TEST_F(PluginTest, DescribesEveryEffectProperty) {
    loadOrFail();
    const ofxhost::PropertyCapture effect = host->describeCapture().effect;
    const std::vector<std::pair<std::string, PropValues>> expected = {
        {kOfxPropLabel, Strings{"Tessaline 1.3.1"}},
        {kOfxPropShortLabel, Strings{"Tessaline 1.3.1"}},
        {kOfxPropLongLabel, Strings{"Tessaline 1.3.1"}},
        {kOfxImageEffectPluginPropGrouping, Strings{"PAVO"}},
        {kOfxPropPluginDescription, Strings{"Tessaline, an OpenFX look authoring plugin"}},
        {kOfxImageEffectPropSupportedContexts, Strings{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}},
        {kOfxImageEffectPropSupportedPixelDepths, Strings{kOfxBitDepthFloat}},
        {kOfxImageEffectPluginPropSingleInstance, Ints{0}},
        {kOfxImageEffectPluginPropHostFrameThreading, Ints{0}},
        {kOfxImageEffectPropSupportsMultiResolution, Ints{0}},
        {kOfxImageEffectPropSupportsTiles, Ints{0}},
        {kOfxImageEffectPropTemporalClipAccess, Ints{0}},
        {kOfxImageEffectPluginPropFieldRenderTwiceAlways, Ints{0}},
        {kOfxImageEffectPropSupportsMultipleClipPARs, Ints{0}},
        {kOfxImageEffectPropCudaRenderSupported, Strings{"true"}},
        {kOfxImageEffectPropCudaStreamSupported, Strings{"true"}},
        {kOfxImageEffectPropNoSpatialAwareness, Strings{"false"}},
        {kOfxImageEffectPropColourManagementStyle, Strings{kOfxImageEffectColourManagementCore}},
    };
    for (const auto& [name, values] : expected) {
        const ofxhost::CapturedProperty* found = effect.find(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->values, values) << name;
    }
    EXPECT_FALSE(effect.has(kOfxImageEffectPropOpenCLRenderSupported));
    EXPECT_FALSE(effect.has(kOfxImageEffectPropMetalRenderSupported));
    // Only a FilmLight host knows its property.
    EXPECT_FALSE(effect.has(kFilmLightPropGetVRAMRequirementsSupported));
}

TEST_F(PluginTest, CpuBuildOffersCudaOnlyToHostsRunningItsCpuRuntime) {
    ofxhost::HostOptions foreignGpuHost;
    foreignGpuHost.announceCpuRuntime = false;
    loadOrFail(foreignGpuHost);
    const ofxhost::PropertyCapture effect = host->describeCapture().effect;
    EXPECT_FALSE(effect.has(kOfxImageEffectPropCudaRenderSupported));
    EXPECT_FALSE(effect.has(kOfxImageEffectPropCudaStreamSupported));
}

TEST_F(PluginTest, PropertiesSomeHostsDoNotKnowAreSkipped) {
    ofxhost::HostOptions options;
    options.refusedEffectProperties = {kOfxImageEffectPropCudaRenderSupported, kOfxImageEffectPropCudaStreamSupported,
                                       kOfxImageEffectPropColourManagementStyle,
                                       kFilmLightPropGetVRAMRequirementsSupported,
                                       kOfxImageEffectPropNoSpatialAwareness};
    loadOrFail(options);
    const ofxhost::PropertyCapture effect = host->describeCapture().effect;
    for (const std::string& name : options.refusedEffectProperties) EXPECT_FALSE(effect.has(name)) << name;
    EXPECT_EQ(logText().find("[error]"), std::string::npos);
}

TEST_F(PluginTest, AnyOtherRefusedPropertyFailsDescribe) {
    ofxhost::HostOptions options;
    options.refusedEffectProperties = {kOfxImageEffectPluginPropGrouping};
    const ofxhost::LoadOutcome outcome = load(options);
    EXPECT_EQ(outcome.failedAction, kOfxActionDescribe);
    EXPECT_EQ(outcome.status, kOfxStatErrMissingHostFeature);
    EXPECT_NE(logText().find("[error] OfxActionDescribe failed: the host does not know the property "
                             "OfxImageEffectPluginPropGrouping (kOfxStatErrMissingHostFeature)\n"),
              std::string::npos)
        << logText();
}

TEST_F(PluginTest, DescribesBothClips) {
    loadOrFail();
    const ofxhost::DescribeCapture capture = host->describeCapture();
    const ofxhost::CapturedClip* source = capture.clip("Source");
    const ofxhost::CapturedClip* output = capture.clip("Output");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(source->properties.strings(kOfxImageEffectPropSupportedComponents), Strings{kOfxImageComponentRGBA});
    EXPECT_EQ(source->properties.ints(kOfxImageEffectPropTemporalClipAccess), Ints{0});
    EXPECT_EQ(source->properties.ints(kOfxImageEffectPropSupportsTiles), Ints{0});
    EXPECT_EQ(source->properties.ints(kOfxImageClipPropIsMask), Ints{0});
    EXPECT_EQ(output->properties.strings(kOfxImageEffectPropSupportedComponents),
              (Strings{kOfxImageComponentRGBA, kOfxImageComponentAlpha}));
    EXPECT_EQ(output->properties.ints(kOfxImageEffectPropSupportsTiles), Ints{0});
}

TEST_F(PluginTest, DescribesInBothContextsWithTheSameParameters) {
    loadOrFail();
    EXPECT_EQ(host->contexts(), (Strings{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    auto names = [&](const char* context) {
        Strings result;
        for (const ofxhost::CapturedParam& p : host->describeCapture(context).params) result.push_back(p.name);
        return result;
    };
    EXPECT_FALSE(names(kOfxImageEffectContextFilter).empty());
    EXPECT_EQ(names(kOfxImageEffectContextFilter), names(kOfxImageEffectContextGeneral));
    // The bundle path is noted at each describe-in-context, the same both times.
    const std::string line = "[info] Bundle path: " + std::filesystem::path(TESSALINE_BUNDLE_DIR).string() + "/\n";
    const std::string log = logText();
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(line, first + 1), std::string::npos);
}

TEST_F(PluginTest, LoadMakesTheUserFoldersAndUnloadSaysGoodbye) {
    loadOrFail();
    for (const char* sub : {"presets", "log", "config"})
        EXPECT_TRUE(std::filesystem::is_directory(userFolder() / sub)) << sub;
    host.reset();
    const std::string log = logText();
    const std::string goodbye = "[info] Turning off the lights.\n";
    ASSERT_GE(log.size(), goodbye.size());
    EXPECT_EQ(log.substr(log.size() - goodbye.size()), goodbye);
}

TEST_F(PluginTest, LoadsAndRendersWithoutAUsableUserFolder) {
    const std::filesystem::path file = home.root() / "a-file";
    std::ofstream(file) << "a file where a folder should be";
    const std::filesystem::path missing = home.root() / "nonexistent";
    struct Case {
        const char* what;
        std::optional<std::string> dataHome;
        std::string home;
    };
    const std::vector<Case> cases = {
        {"home is a file", std::nullopt, file.string()},
        {"home is /dev/null", std::nullopt, "/dev/null"},
        {"home is missing", std::nullopt, missing.string()},
        {"data home is a file", file.string(), (home.root() / "home").string()},
    };
    for (const Case& c : cases) {
        if (c.dataHome)
            setenv("XDG_DATA_HOME", c.dataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        setenv("HOME", c.home.c_str(), 1);
        testing::internal::CaptureStderr();
        loadOrFail();
        ofxhost::Instance& instance = host->createInstance();
        // The shipped looks are still there; there are no user looks.
        const auto options = instance.parameter("preset_global").properties().values(kOfxParamPropChoiceOption);
        ASSERT_TRUE(options) << c.what;
        const Strings looks = std::get<Strings>(*options);
        EXPECT_NE(std::find(looks.begin(), looks.end(), "[PAVO] Gentle 35mm"), looks.end()) << c.what;
        instance.setParam("grain_enabled", true);
        instance.setSourceImage(tracer(24, 16));
        EXPECT_EQ(instance.render().status, kOfxStatOK) << c.what;
        host.reset();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string message = "Tessaline: no user folder (";
        const size_t first = err.find(message);
        EXPECT_NE(first, std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(err.find(message, first + 1), std::string::npos) << c.what << ": one message, " << err;
        EXPECT_NE(err.find("running without log file and user presets.\n"), std::string::npos) << err;
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists(home.root() / "home" / ".local")) << "no folder made elsewhere";
}

TEST_F(PluginTest, LogStartsAndRotatesThroughTheHost) {
    // First start: no archive yet, so the archive search warns above the header.
    loadOrFail();
    EXPECT_EQ(logText().rfind("[warning] Looking for old log files routine failed with error: ", 0), 0u);
    host.reset();
    // Twelve archives: a new start archives the current log and keeps the ten newest.
    for (int day = 1; day <= 12; ++day) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "_2501%02d-120000.log", day);
        std::ofstream(logFolder() / ("PAVO_Tessaline13_" + std::string(kHostName) + stamp)) << "old\n";
    }
    loadOrFail();
    int archives = 0;
    for (const auto& entry : std::filesystem::directory_iterator(logFolder()))
        if (entry.path().filename().string() != logPath().filename().string()) ++archives;
    EXPECT_EQ(archives, 10);
    for (const char* oldest : {"_250101-120000.log", "_250102-120000.log", "_250103-120000.log"})
        EXPECT_FALSE(std::filesystem::exists(logFolder() / ("PAVO_Tessaline13_" + std::string(kHostName) + oldest)))
            << oldest;
}

TEST_F(PluginTest, FilmLightHostWritesItsRoleIntoTheLogName) {
    ofxhost::HostOptions options;
    options.filmLight = true;
    options.processRole = "ws";
    loadOrFail(options);
    EXPECT_TRUE(std::filesystem::exists(logPath("_ws")));
    EXPECT_NE(logText("_ws").find("\t\ttessaline-render_ws\n"), std::string::npos);
    EXPECT_EQ(host->openProcessPropertySets(), 0u);
}

TEST_F(PluginTest, FilmLightHostWithoutRoleFailsLoadAndMakesNoFolders) {
    ofxhost::HostOptions options;
    options.filmLight = true;
    options.processRole.reset();
    const ofxhost::LoadOutcome outcome = load(options);
    EXPECT_EQ(outcome.failedAction, kOfxActionLoad);
    EXPECT_EQ(outcome.status, kOfxStatErrMissingHostFeature);
    EXPECT_FALSE(std::filesystem::exists(userFolder()));
    EXPECT_EQ(host->openProcessPropertySets(), 0u);
}

TEST_F(PluginTest, GpuMemoryActionsAnswerTheEstimate) {
    ofxhost::HostOptions options;
    options.filmLight = true;
    loadOrFail(options);
    EXPECT_EQ(host->describeCapture().effect.ints(kFilmLightPropGetVRAMRequirementsSupported), Ints{1});
    ofxhost::Instance& instance = host->createInstance();
    struct Case {
        int width, height;
        double bytes; // 33554432 + 1583.125 × width × height
    };
    for (const Case& c :
         {Case{1920, 1080, 3316322432.0}, Case{7680, 4320, 52557842432.0}, Case{1920, 1080, 3316322432.0}}) {
        ofxhost::RenderRequest request;
        request.window = OfxRectI{0, 0, c.width, c.height};
        const ofxhost::VramRequirements answer = instance.vramRequirements(request);
        EXPECT_EQ(answer.status, kOfxStatOK);
        EXPECT_EQ(answer.required, c.bytes) << c.width << "x" << c.height;
        EXPECT_EQ(answer.wished, c.bytes) << c.width << "x" << c.height;
    }
    // Lowering, raising and first grants are all accepted.
    for (double grant : {8.0 * (1ull << 30), 4.0 * (1ull << 30), 8.0 * (1ull << 30)})
        EXPECT_EQ(host->setAllocatedVram(grant, 0), kOfxStatOK);
    EXPECT_EQ(host->setAllocatedVram(1.0 * (1ull << 30), 3), kOfxStatOK);
    EXPECT_TRUE(host->violations().empty());
}

} // namespace
} // namespace plugintest
