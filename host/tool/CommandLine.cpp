#include "CommandLine.h"

#include <framework/ModuleParamNames.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace render {

namespace {

double parseNumber(const std::string& option, const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value))
        throw UsageError(option + " expects a number, not \"" + text + "\"");
    return value;
}

/// A size in bytes: a number, optionally followed by k, m, g or t (any case)
/// for binary kilo-, mega-, giga- or terabytes, as the farm's --memory is written.
double parseSize(const std::string& option, const std::string& text) {
    constexpr std::pair<char, double> kUnits[] = {{'k', 0x1p10}, {'m', 0x1p20}, {'g', 0x1p30}, {'t', 0x1p40}};
    std::string number = text;
    double unit = 1.0;
    for (const auto& [suffix, bytes] : kUnits)
        if (!number.empty() && std::tolower(static_cast<unsigned char>(number.back())) == suffix) {
            number.pop_back();
            unit = bytes;
        }
    double value = 0.0;
    const char* end = number.data() + number.size();
    const auto [ptr, error] = std::from_chars(number.data(), end, value);
    if (number.empty() || error != std::errc() || ptr != end || !std::isfinite(value * unit))
        throw UsageError(option + " expects a size such as 4g, 512m or a number of bytes, not \"" + text + "\"");
    if (value < 0.0) throw UsageError(option + " must not be negative");
    return value * unit;
}

/// The host profiles --host-profile names.
struct NamedProfile {
    const char* name;
    HostProfile profile;
};
constexpr NamedProfile kHostProfiles[] = {
    {"ofx15", {}},
    {"ofx14", {ofxhost::OfxVersion::V1_4, false, false}},
    {"filmlight", kFilmLightProfile},
    {"cpu", {ofxhost::OfxVersion::V1_5, false, true}},
};

HostProfile parseHostProfile(const std::string& name) {
    std::string names;
    for (const NamedProfile& named : kHostProfiles) {
        if (name == named.name) return named.profile;
        names += (names.empty() ? "" : ", ") + std::string(named.name);
    }
    throw UsageError("--host-profile expects one of " + names + ", not \"" + name + "\"");
}

/// What the old host options (--host, --filmlight, --cpu-host) asked for.
/// Each changes one side of the profile, so that they combine as they did.
struct OldHostOptions {
    std::optional<ofxhost::OfxVersion> ofxVersion;
    bool filmLight = false;
    bool cpuPath = false;

    bool any() const { return ofxVersion || filmLight || cpuPath; }
    HostProfile appliedTo(HostProfile profile) const {
        profile.ofxVersion = ofxVersion.value_or(profile.ofxVersion);
        profile.filmLight = profile.filmLight || filmLight;
        profile.cpuPath = profile.cpuPath || cpuPath;
        return profile;
    }
};

std::string oldSpellingNote(const std::string& old, const std::string& profile) {
    return old + " is the old spelling of --host-profile " + profile + "; it goes in the next release";
}

/// The options that go with --info; every other one is refused.
constexpr std::string_view kInfoOptions[] = {"--info",   "--json",   "--frames", "--set",
                                             "--preset", "--bundle", "--quiet",  "-q"};

/// Walks the argument list, handing out option values.
class Arguments {
public:
    explicit Arguments(const std::vector<std::string>& arguments) : arguments_(arguments) {}
    bool done() const { return next_ == arguments_.size(); }
    const std::string& take() { return arguments_[next_++]; }
    const std::string& valueOf(const std::string& option) {
        if (done()) throw UsageError(option + " needs a value");
        return take();
    }

private:
    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
};

SampleType parseFormat(const std::string& text) {
    if (text == "half") return SampleType::Half;
    if (text == "float") return SampleType::Float;
    if (text == "uint16") return SampleType::Uint16;
    throw UsageError("--format expects half, float or uint16, not \"" + text + "\"");
}

/// The chart size of an input "builtin:chart" or "builtin:chart:WIDTHxHEIGHT"; nothing for other inputs.
std::optional<ChartSize> chartSizeOf(const std::string& input) {
    constexpr std::string_view kChart = "builtin:chart";
    if (!input.starts_with(kChart)) return std::nullopt;
    std::string_view size = std::string_view(input).substr(kChart.size());
    if (size.empty()) return ChartSize{};
    ChartSize chart;
    const auto fail = [&] {
        return UsageError("the chart size in \"" + input + "\" is not WIDTHxHEIGHT from 1x1 to 16384x16384");
    };
    if (!size.starts_with(':')) throw fail();
    const char* end = size.data() + size.size();
    const auto [x, widthError] = std::from_chars(size.data() + 1, end, chart.width);
    if (widthError != std::errc() || x == end || *x != 'x') throw fail();
    const auto [last, heightError] = std::from_chars(x + 1, end, chart.height);
    if (heightError != std::errc() || last != end || chart.width < 1 || chart.height < 1 || chart.width > 16384 ||
        chart.height > 16384)
        throw fail();
    return chart;
}

/// "MODULE=FILE" when the text before the first "=" is a name (letters and
/// digits), else the whole text as the file of a whole look.
PresetLoad parsePresetLoad(const std::string& text) {
    PresetLoad preset{"", text};
    const auto equals = text.find('=');
    if (equals != std::string::npos && equals > 0 &&
        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(equals),
                    [](unsigned char c) { return std::isalnum(c) != 0; }))
        preset = {text.substr(0, equals), text.substr(equals + 1)};
    if (preset.file.empty()) throw UsageError("--preset expects FILE or MODULE=FILE, not \"" + text + "\"");
    return preset;
}

bool numbered(const std::string& path) { return FramePattern::find(path).has_value(); }

/// Whether a --set of `name` chooses a look: the whole look's preset menu, a
/// module's, or the DRT target whose looks the menus offer.
bool choosesLook(const std::string& name) {
    return name == PAVO::look_params::kPresetMenu || name == PAVO::look_params::kDrtTarget ||
           name == PAVO::ModuleParamNames{std::string(PAVO::modulePrefix(name))}.presetMenu();
}

/// Checks that --info comes with what it takes: INPUT, perhaps OUTPUT, and the options of kInfoOptions.
void requireInfoArguments(const std::vector<std::string>& given, const std::vector<std::string>& positional) {
    for (const std::string& option : given)
        if (std::find(std::begin(kInfoOptions), std::end(kInfoOptions), option) == std::end(kInfoOptions))
            throw UsageError(option + " does not go together with --info");
    if (positional.empty() || positional.size() > 2) throw UsageError("--info expects INPUT and perhaps OUTPUT");
}

} // namespace

void requireFramePatterns(const Options& options) {
    if (!options.frames) {
        const std::string* beforeAfter = options.beforeAfter ? &*options.beforeAfter : nullptr;
        for (const std::string* path : {&options.input, &options.output, beforeAfter})
            if (path != nullptr && numbered(*path))
                throw UsageError(*path + " has a frame number pattern; say which frames with --frames FIRST-LAST");
        return;
    }
    if (!numbered(options.output))
        throw UsageError("--frames needs a numbered OUTPUT such as out.####.exr or out.%04d.exr");
    if (options.beforeAfter && !numbered(*options.beforeAfter))
        throw UsageError("--frames needs a numbered --before-after PNG such as ba.####.png");
}

Options parseCommandLine(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> positional;
    // Options in command-line order, for those that go only with some others.
    std::vector<std::string> given;
    std::optional<double> time;
    OldHostOptions oldHost;
    Arguments args(arguments);
    while (!args.done()) {
        const std::string& argument = args.take();
        if (argument.starts_with("-") && argument.size() > 1) given.push_back(argument);
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--describe") {
            options.describe = true;
        } else if (argument == "--list-params") {
            options.listParams = true;
        } else if (argument == "--info") {
            options.info = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--host-profile") {
            if (options.hostProfile) throw UsageError("--host-profile is given twice: a host has one profile");
            options.hostProfile = parseHostProfile(args.valueOf(argument));
        } else if (argument == "--filmlight") {
            oldHost.filmLight = true;
            options.notes.push_back(oldSpellingNote(argument, "filmlight"));
        } else if (argument == "--cpu-host") {
            oldHost.cpuPath = true;
            options.notes.push_back(oldSpellingNote(argument, "cpu"));
        } else if (argument == "--host") {
            const std::string& version = args.valueOf(argument);
            if (version != "ofx14" && version != "ofx15")
                throw UsageError("--host expects ofx14 or ofx15, not \"" + version + "\"");
            oldHost.ofxVersion = version == "ofx14" ? ofxhost::OfxVersion::V1_4 : ofxhost::OfxVersion::V1_5;
            options.notes.push_back(oldSpellingNote("--host " + version, version));
        } else if (argument == "--quiet" || argument == "-q") {
            options.quiet = true;
        } else if (argument == "--bundle") {
            options.bundle = args.valueOf(argument);
        } else if (argument == "--set") {
            const std::string& assignment = args.valueOf(argument);
            const auto equals = assignment.find('=');
            if (equals == std::string::npos || equals == 0)
                throw UsageError("--set expects NAME=VALUE, not \"" + assignment + "\"");
            ParamAssignment set{assignment.substr(0, equals), assignment.substr(equals + 1)};
            if (choosesLook(set.first))
                options.looks.emplace_back(std::move(set));
            else
                options.sets.push_back(std::move(set));
        } else if (argument == "--preset") {
            options.looks.emplace_back(parsePresetLoad(args.valueOf(argument)));
        } else if (argument == "--export-preset") {
            options.exportPreset = args.valueOf(argument);
            if (options.exportPreset->empty()) throw UsageError("--export-preset needs a file name");
        } else if (argument == "--list-presets") {
            options.listPresets = true;
        } else if (argument == "--time") {
            time = parseNumber(argument, args.valueOf(argument));
        } else if (argument == "--frames") {
            options.frames = parseFrameRange(args.valueOf(argument));
        } else if (argument == "--format") {
            options.format = parseFormat(args.valueOf(argument));
        } else if (argument == "--render-scale") {
            options.renderScale = parseNumber(argument, args.valueOf(argument));
            if (options.renderScale <= 0.0 || options.renderScale > 1.0)
                throw UsageError("--render-scale must lie in (0, 1]");
        } else if (argument == "--ocio") {
            options.ocio = args.valueOf(argument);
        } else if (argument == "--colorspace") {
            options.colorspace = args.valueOf(argument);
        } else if (argument == "--output-colorspace") {
            options.outputColorspace = args.valueOf(argument);
        } else if (argument == "--display") {
            options.display = args.valueOf(argument);
        } else if (argument == "--view") {
            options.view = args.valueOf(argument);
        } else if (argument == "--list-colorspaces") {
            options.listColorspaces = true;
        } else if (argument == "--skip-existing") {
            options.skipExisting = true;
        } else if (argument == "--thumbnail") {
            options.thumbnail = true;
        } else if (argument == "--vram") {
            options.vramBytes = parseSize(argument, args.valueOf(argument));
        } else if (argument == "--before-after") {
            options.beforeAfter = args.valueOf(argument);
        } else if (argument.starts_with("-") && argument.size() > 1) {
            throw UsageError("unknown option " + argument);
        } else {
            positional.push_back(argument);
        }
    }
    if (options.help || options.version) return options;
    if (oldHost.any()) options.hostProfile = oldHost.appliedTo(options.host());
    if (options.vramBytes && !options.host().filmLight)
        throw UsageError("--vram needs --host-profile filmlight (it is a FilmLight host action)");
    if (options.json && !options.info) throw UsageError("--json goes with --info (--describe writes JSON of its own)");
    if (options.outputColorspace && (options.display || options.view))
        throw UsageError("--output-colorspace and --display/--view do not go together: the output is one or the other");
    if (options.display.has_value() != options.view.has_value()) throw UsageError("--display and --view go together");
    if (options.listColorspaces) {
        if (!positional.empty()) throw UsageError("--list-colorspaces takes no input or output");
        return options;
    }
    if (options.info) {
        requireInfoArguments(given, positional);
        options.input = positional[0];
        options.output = positional.size() > 1 ? positional[1] : "";
        options.chart = chartSizeOf(options.input);
        return options;
    }
    if (options.describe || options.listParams) {
        if (options.describe && options.listParams) throw UsageError("--describe and --list-params do not go together");
        if (!options.looks.empty() || options.exportPreset || options.listPresets)
            throw UsageError("--describe and --list-params do not go together with --preset, --export-preset or "
                             "--list-presets");
        if (!positional.empty())
            throw UsageError(std::string(options.describe ? "--describe" : "--list-params") +
                             " takes no input or output");
        return options;
    }
    if (positional.empty() && (options.exportPreset || options.listPresets)) {
        if (options.frames || options.format || options.beforeAfter)
            throw UsageError("--frames, --format and --before-after need INPUT and OUTPUT");
        options.renders = false;
        options.time = time.value_or(0.0);
        return options;
    }
    if (positional.size() != 2) throw UsageError("expected INPUT and OUTPUT");
    if (time && options.frames)
        throw UsageError("--time and --frames do not go together: each frame renders at its own number");
    options.time = time.value_or(0.0);
    options.input = positional[0];
    options.output = positional[1];
    options.chart = chartSizeOf(options.input);
    requireFramePatterns(options);
    return options;
}

std::string usageText() {
    return R"(usage: tessaline-render [options] INPUT OUTPUT
       tessaline-render --frames FIRST-LAST[xSTEP] [options] INPUT OUTPUT
       tessaline-render --list-params | --describe [--host-profile NAME] [--bundle PATH]
       tessaline-render [--preset [MODULE=]FILE ...] [--set NAME=VALUE ...]
                        --export-preset FILE | --list-presets
       tessaline-render --info [--json] [--frames FIRST-LAST[xSTEP]] INPUT [OUTPUT]
       tessaline-render --version

Applies the Tessaline OpenFX effect to an image or a numbered image sequence,
loading the bundle as a grading application does.

Input and output
  INPUT                 an EXR, DPX, TIFF, PNG or JPEG image, or builtin:chart (a test
                        chart, 1920x1080; builtin:chart:3840x2160 makes it that size);
                        a file is rendered as the colour encoding it states (its
                        colour-space metadata; 8-bit PNG, JPEG and TIFF files without
                        it as sRGB), said on standard error, unless --set
                        colorManagement_cmsChoices=... chooses one
  OUTPUT                .exr (lossless PIZ compression), .dpx, .tif/.tiff or .png;
                        missing folders are made
  --frames A-B[xSTEP]   render frames A to B (every STEP-th); INPUT and OUTPUT may hold
                        a frame number as #### (a digit per #: padded to four digits)
                        or %04d, and each frame renders at its own number as its time
  --format TYPE         output samples: half, float or uint16 (default: as the input,
                        as near as the file type allows; builtin:chart is float)
  --before-after PNG    also write the input and the output side by side
  --skip-existing       keep the frames whose files are complete already (a whole
                        image of the size the frame renders at, not a temporary) and
                        render the rest: a stopped sequence resumes where it stopped

Parameters
  --set NAME=VALUE      set a parameter: a number, true/false, a choice by index or
                        label (or the label's words, "ARRI LogC3"); repeatable. Sets
                        apply after the looks, whatever their order on the line
  --list-params         list the parameters with label, kind, default, range, choices
  --describe            print the effect's full description as JSON

Looks
  --preset FILE         load a whole look from a preset file, as "Load External
                        Preset" does; repeatable. Looks (--preset, and --set of a
                        preset menu: preset_global, MODULE_preset, preset_drt_target)
                        apply first, in command-line order, then every other --set
  --preset MODULE=FILE  load only one module's part of a preset file; MODULE is the
                        module's parameter prefix, as --list-presets shows it
  --export-preset FILE  write the look (after --preset and --set) to FILE, replacing
                        it, as "Export Preset" does
  --list-presets        list the preset menus (whole look, then each module) for the
                        DRT target in effect; --set preset_drt_target=aces13|aces20|rcm
                        chooses another, --set "preset_global=LABEL" applies a listed look
  With --export-preset or --list-presets, INPUT and OUTPUT may be left out: nothing is
  rendered then. The plug-in's messages go to standard error (information ones not
  with --quiet). A preset it refuses, or loads only with a warning (one written by an
  older version: convert it first), and an export it cannot write stop the run with
  status 1 before anything is rendered. Its questions are answered no, so that an
  unattended run agrees to nothing it was not told to do.

Colour-managed pipelines (OpenColorIO)
  --ocio FILE           render through this colour-management config (default: $OCIO's);
                        the host converts the input to the colour space the effect
                        prefers, tells the effect so, and converts the output back
  --colorspace NAME     the input's colour space in the config (default: the name its
                        file states, when the config knows it)
  --output-colorspace NAME   the output's colour space (default: the input's)
  --display NAME --view NAME the output through a display and view of the config
  --list-colorspaces    list the config's colour spaces (names and aliases)

Rendering
  --time T              render time of a single frame (default 0)
  --render-scale S      render scale in (0, 1] (default 1): the input is reduced to
                        that size (area-filtered), as a host's proxy, and the output
                        written at it
  --thumbnail           render as a thumbnail
  --host-profile NAME   how the host presents itself: ofx15 (default: OpenFX 1.5,
                        the GPU path, which this host runs on the plug-in's CPU
                        runtime), ofx14 (OpenFX 1.4: no string choices, colour
                        management or CUDA; the effect renders on the CPU),
                        filmlight (a FilmLight host) or cpu (OpenFX 1.5 rendering on
                        the plain CPU path); --host ofx14, --filmlight and --cpu-host
                        are the old spellings, still taken in this release
  --vram SIZE           filmlight profile: grant SIZE of GPU memory to device 0
                        first, in bytes or with a unit: 512m, 4g
  --bundle PATH         the bundle folder (default: ../Tessaline.ofx.bundle beside
                        this program, else /usr/OFX/Plugins/Tessaline.ofx.bundle)
  -q, --quiet           print errors and warnings only (no progress)
  -h, --help            this text
  --version             the version of tessaline-render

What the renderer knows of a shot
  --info                report INPUT instead of rendering it: the frames found and
                        missing (with --frames, those; without, every frame of a
                        numbered INPUT in its folder), the first frame's size,
                        channels and samples, the encoding it would be rendered as
                        and why, the effect's own memory estimate for that size (the
                        figure hosts plan GPU memory with; asked as a FilmLight host
                        asks it) and the memory a tessaline-render run needs for it;
                        with OUTPUT, whether a render could write it. Takes --frames,
                        --preset, --set, --bundle and --quiet. Exit status 1 when a
                        render would stop: missing frames, a frame it cannot read or
                        an OUTPUT it cannot write
  --json                the --info report as JSON

Progress goes to standard error: a live line on a terminal, else a line per frame.
Files are written under a temporary name and renamed when complete, so no output
file is ever left half-written.
Exit status: 0 done, 1 the render, a file or a preset failed, 2 the command line is wrong,
130 and 143 stopped by SIGINT and SIGTERM (unfinished files are removed first).

Examples
  tessaline-render builtin:chart chart.exr --before-after chart_ba.png
  tessaline-render --set grain_enabled=true --set grain_grainSize=2 in.exr out.exr
  tessaline-render --frames 1001-1100 --set colorManagement_cmsChoices="ARRI LogC3" \
      plates/shot.####.exr graded/shot.####.exr
  tessaline-render --frames 1-100x10 --format half scan.%04d.dpx preview/scan.%04d.exr
  tessaline-render --list-params | grep grain
  tessaline-render --preset look.xml --preset grain=fine_grain.xml in.exr out.exr
  tessaline-render --set "preset_global=Gentle 35mm" --set grain_grainSize=1.2 \
      --export-preset my_look.xml
  tessaline-render --set preset_drt_target=rcm --list-presets
  tessaline-render --info --frames 1001-1100 plates/shot.####.exr
)";
}

std::string versionText() { return "tessaline-render " TESSALINE_VERSION; }

} // namespace render
