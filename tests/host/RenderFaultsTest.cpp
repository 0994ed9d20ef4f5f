// tessaline-render under faults: a full disk, signals, dead runs' temporaries,
// headers that ask for more memory than there is, a home folder it may not
// write in. Whatever happens, no output file is ever left partial.

#include "ImageFiles.h"
#include "RenderRunTest.h"
#include "TestChart.h"
#include "ToolProcess.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using rendertest::Arguments;
using rendertest::bytesOf;
using rendertest::runTool;
using rendertest::Strings;
using rendertest::ToolProcess;
using rendertest::ToolSetting;

const std::string kFixture = TESSALINE_FIXTURE_BUNDLE;
const std::string kBundle = TESSALINE_BUNDLE_DIR;
// Writes past this many bytes fail as on a full disk.
constexpr unsigned long kFullDiskAt = 32 * 1024;

class RenderFaultsTest : public rendertest::RenderRunTest {
protected:
    RenderFaultsTest() : RenderRunTest(kFixture) {}

    /// Runs the tool as a process of its own on `bundle`.
    int runProcess(const std::string& bundle, Arguments arguments, const ToolSetting& setting = {}) {
        arguments.insert(arguments.begin(), {"--bundle", bundle});
        return runTool(arguments, processErr_, errFile(), setting);
    }
    fs::path errFile() const { return home_.root() / "err.txt"; }
    bool hasTemporaries() const {
        const Strings names = contents();
        return std::any_of(names.begin(), names.end(), [](const auto& n) { return n.find(".tmp-") != n.npos; });
    }

    std::string processErr_;
};

const ToolSetting kFullDisk{{}, kFullDiskAt, std::nullopt};

TEST_F(RenderFaultsTest, AFullDiskFailsEveryFileTypeAndLeavesNothing) {
    for (const char* name : {"out.png", "out.exr", "out.tif", "out.dpx"}) {
        EXPECT_EQ(runProcess(kFixture, {"builtin:chart:640x360", file(name)}, kFullDisk), 1) << name;
        EXPECT_NE(processErr_.find("tessaline-render: cannot write " + file(name) + ": File too large"),
                  std::string::npos)
            << processErr_;
        EXPECT_EQ(contents(), Strings{}) << name;
    }
}

/// Random colours (alpha 1): an image that does not compress.
ofxhost::ImageBuffer noise(int width, int height) {
    ofxhost::ImageBuffer image(width, height);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) image.pixel(x, y)[c] = c < 3 ? value(random) : 1.0f;
    return image;
}

TEST_F(RenderFaultsTest, ASequenceStopsAtTheFrameThatNoLongerFitsAndKeepsTheOthers) {
    const render::FileLayout rgb8{3, render::SampleType::Uint8, 8};
    render::writeImage(file("in.0001.png"), render::makeTestChart(16, 16), rgb8).commit();
    render::writeImage(file("in.0002.png"), render::makeTestChart(16, 16), rgb8).commit();
    render::writeImage(file("in.0003.png"), noise(300, 200), rgb8).commit();
    const Arguments sequence = {"--frames", "1-3", file("in.####.png")};
    Arguments whole = sequence, limited = sequence;
    whole.push_back(file("whole/out.####.png"));
    limited.push_back(file("out/out.####.png"));
    ASSERT_EQ(runProcess(kFixture, whole), 0) << processErr_;
    // An earlier run's frame 3 stays as it was.
    fs::create_directory(file("out"));
    fs::copy_file(file("whole/out.0003.png"), file("out/out.0003.png"));

    EXPECT_EQ(runProcess(kFixture, limited, kFullDisk), 1);
    EXPECT_NE(processErr_.find("cannot write " + file("out/out.0003.png") + ": File too large"), std::string::npos)
        << processErr_;
    for (const char* name : {"out.0001.png", "out.0002.png", "out.0003.png"})
        EXPECT_EQ(bytesOf(file(std::string("out/") + name)), bytesOf(file(std::string("whole/") + name))) << name;
    EXPECT_FALSE(hasTemporaries());
}

TEST_F(RenderFaultsTest, ABeforeAfterPictureOnAFullDiskFailsTheFrame) {
    // The picture's left half alone is beyond the limit, while the black
    // output (gain 0) is a small file.
    render::writeImage(file("noise.tif"), noise(200, 100), {4, render::SampleType::Float, 32}).commit();
    const Strings before = contents();

    EXPECT_EQ(runProcess(kFixture,
                         {"--set", "gain=0", "--before-after", file("ba.png"), file("noise.tif"), file("out.exr")},
                         kFullDisk),
              1);
    EXPECT_NE(processErr_.find("cannot write " + file("ba.png") + ": File too large"), std::string::npos)
        << processErr_;
    EXPECT_EQ(contents(), before);
}

TEST_F(RenderFaultsTest, AnExportOnAFullDiskFailsAndLeavesNothing) {
    const ToolSetting tiny{{}, 1024, std::nullopt};
    EXPECT_EQ(runProcess(kBundle, {"--quiet", "--export-preset", file("look.xml")}, tiny), 1) << processErr_;
    EXPECT_NE(processErr_.find("could not be exported to " + file("look.xml")), std::string::npos) << processErr_;
    EXPECT_EQ(contents(), Strings{});
}

TEST_F(RenderFaultsTest, SignalsStopTheRunAndRemoveUnfinishedFiles) {
    const std::vector<std::tuple<int, int, std::string>> cases = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}};
    for (const auto& [number, status, name] : cases) {
        fs::remove_all(file("seq"));
        ToolProcess tool(
            {"--bundle", kFixture, "--frames", "1-100000", "builtin:chart:1920x1080", file("seq/out.####.exr")},
            errFile());
        // Mid-sequence: some frames are written, others are under way.
        for (int wait = 0; wait < 600 && !fs::exists(file("seq/out.0002.exr")); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(fs::exists(file("seq/out.0002.exr"))) << name;
        tool.signal(number);
        EXPECT_EQ(tool.wait(), status) << name;
        EXPECT_NE(bytesOf(errFile().string()).find("stopped by " + name + "; unfinished files were removed"),
                  std::string::npos)
            << bytesOf(errFile().string());
        EXPECT_FALSE(hasTemporaries()) << name;
        for (const auto& entry : fs::directory_iterator(file("seq")))
            EXPECT_EQ(render::readImage(entry.path()).image.width(), 1920) << entry.path();
    }
}

TEST_F(RenderFaultsTest, TemporariesOfDeadRunsOnThisMachineAreRemoved) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const auto temporary = [&](const std::string& stem, const std::string& machine, pid_t pid,
                               const std::string& extension) {
        return "." + stem + ".tmp-" + machine + "-" + std::to_string(pid) + extension;
    };
    const std::string mine = host;
    const Strings removed = {temporary("out.0001", mine, dead, ".exr"), temporary("other", mine, dead, ".png")};
    const Strings kept = {temporary("out.0001", mine, getppid(), ".exr"),                // a live run
                          temporary("out.0001", "elsewhere", dead, ".exr"),              // another machine's run
                          "out.0001.tmp-" + mine + "-" + std::to_string(dead) + ".exr"}; // not ours
    fs::create_directory(file("seq"));
    for (const auto& name : removed) std::ofstream(file("seq/" + name)) << "half a frame";
    for (const auto& name : kept) std::ofstream(file("seq/" + name)) << "half a frame";

    ASSERT_EQ(run({"--frames", "1-1", "builtin:chart:64x36", file("seq/out.####.exr")}), 0) << err_.str();
    Strings expected = {"seq", "seq/out.0001.exr"};
    for (const auto& name : kept) expected.push_back("seq/" + name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents(), expected);
}

/// PNG's chunk checksum, bit by bit.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

template <class T>
std::string littleEndian(T value) {
    std::string bytes;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xff);
    return bytes;
}

std::string bigEndian32(std::uint32_t value) {
    std::string bytes = littleEndian(value);
    return {bytes.rbegin(), bytes.rend()};
}

std::string pngChunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + body + bigEndian32(crc32(body));
}

/// A PNG of 8-bit RGB of width × height whose pixel data is empty.
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           pngChunk("IHDR", bigEndian32(width) + bigEndian32(height) + std::string("\x08\x02\x00\x00\x00", 5)) +
           pngChunk("IDAT", "") + pngChunk("IEND", "");
}

/// An OpenEXR file of a width × height scan-line image of half RGB whose
/// chunk table is all zeros and that holds no pixels. DWAB compression keeps
/// 256 lines to a chunk, so the table is short.
std::string exrHeader(std::int32_t width, std::int32_t height) {
    const auto attribute = [](const std::string& name, const std::string& type, const std::string& value) {
        return name + '\0' + type + '\0' + littleEndian(static_cast<std::int32_t>(value.size())) + value;
    };
    std::string channels;
    for (const char* name : {"B", "G", "R"})
        channels += std::string(name) + '\0' + littleEndian(std::int32_t{1}) + std::string(4, '\0') +
                    littleEndian(std::int32_t{1}) + littleEndian(std::int32_t{1});
    channels += '\0';
    const std::string window = littleEndian(std::int32_t{0}) + littleEndian(std::int32_t{0}) + littleEndian(width - 1) +
                               littleEndian(height - 1);
    return std::string("\x76\x2f\x31\x01\x02\x00\x00\x00", 8) + attribute("channels", "chlist", channels) +
           attribute("compression", "compression", std::string(1, '\x09')) + attribute("dataWindow", "box2i", window) +
           attribute("displayWindow", "box2i", window) + attribute("lineOrder", "lineOrder", std::string(1, '\0')) +
           attribute("pixelAspectRatio", "float", littleEndian(std::uint32_t{0x3f800000})) +
           attribute("screenWindowCenter", "v2f", std::string(8, '\0')) +
           attribute("screenWindowWidth", "float", littleEndian(std::uint32_t{0x3f800000})) + '\0' +
           std::string(static_cast<std::size_t>((height + 255) / 256) * 8, '\0');
}

TEST_F(RenderFaultsTest, HeadersAskingForMoreMemoryThanThereIsAreRefusedBeforeReading) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        // Its bytes (536903681 × 2147352580 × 16) wrap to 64 in 64 bits.
        {"wrap.pgm", "P5\n536903681 2147352580\n255\n" + std::string(16, '\0'),
         "its 536903681 x 2147352580 pixels need more memory than 64 bits can count"},
        // 10^12 pixels: 16 * 10^12 bytes as a float RGBA image, held three times
        // by a single-frame run (the file's image, its copy for the render and
        // the output): 15258789.06 MB each.
        {"huge.png", pngHeader(1000000, 1000000),
         "its 1000000 x 1000000 pixels need 45776368 MB (3 images of 15258790 MB), more than the "},
        {"huge.exr", exrHeader(1000000, 1000000),
         "its 1000000 x 1000000 pixels need 45776368 MB (3 images of 15258790 MB), more than the "},
    };
    for (const Case& c : cases) {
        std::ofstream(file(c.name), std::ios::binary) << c.bytes;
        const Strings before = contents();
        EXPECT_EQ(run({file(c.name), file("out.exr")}), 1) << c.name;
        EXPECT_NE(err_.str().find("tessaline-render: cannot read " + file(c.name) + ": " + c.message),
                  std::string::npos)
            << err_.str();
        EXPECT_EQ(contents(), before) << c.name;
    }
}

TEST_F(RenderFaultsTest, AHomeItMayNotWriteInLeavesTheEffectWorking) {
    // A render node's service account: its home is there but not its own. Root
    // may write anywhere, so a test run as root renders as the user nobody.
    const bool root = geteuid() == 0;
    const fs::path locked = home_.root() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(home_.root(), fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    fs::permissions(folder_, fs::perms::all);
    ToolSetting setting{{{"HOME", locked.string()}, {"XDG_DATA_HOME", std::nullopt}}, std::nullopt, std::nullopt};
    if (root) setting.user = 65534;

    EXPECT_EQ(runProcess(kBundle, {"--set", "preset_global=[PAVO] Gentle 35mm", "builtin:chart:64x36", file("out.exr")},
                         setting),
              0)
        << processErr_;
    EXPECT_NE(processErr_.find("Tessaline: no user folder (cannot make " + locked.string() +
                               "/.local/share/PAVO/Tessaline13/: Permission denied); running without log file and "
                               "user presets.\n"),
              std::string::npos)
        << processErr_;
    EXPECT_EQ(render::readImage(file("out.exr")).image.width(), 64);
    EXPECT_TRUE(fs::is_empty(locked));
}

} // namespace
