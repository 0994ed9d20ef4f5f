// Every look of renders/looks.txt and of each module's tests/looks.txt
// rendered on the chart through tessaline-render,
// on a host that renders on the GPU path (here the CPU runtime) and on an
// OpenFX 1.4 host (the plug-in's CPU path), against the render kept beside it
// (scripts/make-look-renders.sh): work on the kernels' speed or memory must
// leave every module and every visualisation where it was.

#include "ImageFiles.h"
#include "RenderRunTest.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using rendertest::Arguments;

/// The file listing the folders of looks.txt files, the whole effect's first.
const fs::path kLookFolders = TESSALINE_LOOK_FOLDERS;
/// Output code values (ACEScct for the working encoding) may move this far.
constexpr float kTolerance = 2e-5f;

struct Look {
    std::string name;
    Arguments options;
    /// The render kept for it.
    fs::path kept;
};

/// A look shows as its name in test listings.
void PrintTo(const Look& look, std::ostream* out) { *out << look.name; }

/// The looks files: the input and the options every look renders with on the
/// line named "input", then a look a line.
struct LookTable {
    std::string input;
    Arguments common;
    std::vector<Look> looks;
};

void readLooks(const fs::path& folder, LookTable& table) {
    std::ifstream file(folder / "looks.txt");
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        Look look;
        if (!(words >> look.name) || look.name.front() == '#') continue;
        for (std::string word; words >> word;) look.options.push_back(word);
        look.kept = folder / (look.name + ".exr");
        if (look.name == "input") {
            table.input = look.options.at(0);
            table.common.assign(look.options.begin() + 1, look.options.end());
        } else
            table.looks.push_back(std::move(look));
    }
}

LookTable readLooks() {
    LookTable table;
    std::ifstream folders(kLookFolders);
    for (std::string folder; std::getline(folders, folder);)
        if (!folder.empty()) readLooks(folder, table);
    return table;
}

const LookTable& lookTable() {
    static const LookTable table = readLooks();
    return table;
}

/// The largest difference of any channel of any pixel, and where it is.
struct Difference {
    float largest = 0.f;
    int x = 0, y = 0, channel = 0;
};

Difference largestDifference(const ofxhost::ImageBuffer& a, const ofxhost::ImageBuffer& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int c = 0; c < 4; ++c) {
                const float difference = std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[c]);
                // A NaN anywhere counts as the largest difference.
                if (!(difference <= d.largest)) d = {std::isnan(difference) ? INFINITY : difference, x, y, c};
            }
    return d;
}

class LookRendersTest : public rendertest::RenderRunTest, public ::testing::WithParamInterface<Look> {
protected:
    LookRendersTest() : RenderRunTest(TESSALINE_BUNDLE_DIR) {}

    /// The look rendered with `host` options first.
    ofxhost::ImageBuffer renderLook(const Arguments& host) {
        Arguments arguments = host;
        arguments.push_back("--quiet");
        arguments.insert(arguments.end(), lookTable().common.begin(), lookTable().common.end());
        arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
        arguments.push_back(lookTable().input);
        arguments.push_back(file("look.exr"));
        EXPECT_EQ(run(arguments), 0) << err_.str();
        return render::readImage(file("look.exr")).image;
    }
};

TEST_P(LookRendersTest, StaysWhereItWasOnBothHostKinds) {
    const ofxhost::ImageBuffer kept = render::readImage(GetParam().kept).image;
    for (const Arguments& host : {Arguments{}, Arguments{"--host-profile", "ofx14"}}) {
        SCOPED_TRACE(host.empty() ? "GPU path" : "OpenFX 1.4 host, CPU path");
        const ofxhost::ImageBuffer rendered = renderLook(host);
        ASSERT_EQ(rendered.width(), kept.width());
        ASSERT_EQ(rendered.height(), kept.height());
        const Difference d = largestDifference(rendered, kept);
        EXPECT_LE(d.largest, kTolerance) << "at " << d.x << "," << d.y << " channel " << d.channel << ": "
                                         << rendered.pixel(d.x, d.y)[d.channel] << " instead of "
                                         << kept.pixel(d.x, d.y)[d.channel];
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, LookRendersTest, ::testing::ValuesIn(lookTable().looks),
                         [](const ::testing::TestParamInfo<Look>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

} // namespace
