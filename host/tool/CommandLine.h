#pragma once

#include "Frames.h"

#include <ofxhost/HostOptions.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace render {

/// A command line that cannot be understood; the text says why.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

/// The sample types --format can ask for.
enum class SampleType { Uint8, Uint16, Half, Float };

struct ChartSize {
    int width = 1920;
    int height = 1080;
};

/// A look preset to load: the whole look, or one module's part of it.
struct PresetLoad {
    /// The module's name (its parameters' prefix); empty for the whole look.
    std::string module;
    std::string file;
};

/// A --set NAME=VALUE.
using ParamAssignment = std::pair<std::string, std::string>;

/// A step of the look: a preset file loaded (--preset), or a preset menu set
/// to one of its looks (--set of the whole look's menu, a module's menu or
/// the DRT target whose looks the menus offer).
using LookStep = std::variant<PresetLoad, ParamAssignment>;

/// How our host presents itself to the plug-in (--host-profile NAME).
struct HostProfile {
    ofxhost::OfxVersion ofxVersion = ofxhost::OfxVersion::V1_5;
    /// Offers FilmLight's suite and actions.
    bool filmLight = false;
    /// Renders on the plain CPU path even when the effect offers its GPU path.
    bool cpuPath = false;
};

/// --host-profile filmlight: an OpenFX 1.5 host with FilmLight's suite and actions.
inline constexpr HostProfile kFilmLightProfile{ofxhost::OfxVersion::V1_5, true, false};

/// Everything tessaline-render was asked to do.
struct Options {
    bool help = false;
    bool version = false;
    bool describe = false;
    bool listParams = false;
    /// --info: report what the renderer knows of INPUT (and OUTPUT) instead of rendering.
    bool info = false;
    /// --json: the --info report as JSON.
    bool json = false;
    /// The profile the command line chose; nothing: the default one.
    std::optional<HostProfile> hostProfile;
    /// Notes for standard error about the command line itself (old spellings of options).
    std::vector<std::string> notes;
    bool quiet = false;
    std::optional<std::filesystem::path> bundle;
    /// The look steps in command-line order; they apply before every other --set,
    /// so that a look never undoes a value set beside it.
    std::vector<LookStep> looks;
    /// Every other --set NAME=VALUE, in command-line order.
    std::vector<ParamAssignment> sets;
    std::optional<std::string> exportPreset;
    bool listPresets = false;
    /// False when the run only exports or lists presets (no INPUT and OUTPUT).
    bool renders = true;
    /// Render time of a single frame; a sequence renders each frame at its number.
    double time = 0.0;
    std::optional<FrameRange> frames;
    std::optional<SampleType> format;
    /// --skip-existing: frames whose files are complete already are kept, the rest rendered.
    bool skipExisting = false;
    /// --ocio FILE: the colour-management config (else $OCIO's).
    std::optional<std::string> ocio;
    /// --colorspace NAME: the input's colour space in the config.
    std::optional<std::string> colorspace;
    /// --output-colorspace NAME, or --display NAME --view NAME: the output's.
    std::optional<std::string> outputColorspace;
    std::optional<std::string> display;
    std::optional<std::string> view;
    /// --list-colorspaces: list the config's colour spaces instead of rendering.
    bool listColorspaces = false;
    double renderScale = 1.0;
    bool thumbnail = false;
    std::optional<double> vramBytes;
    /// A PNG path; with --frames it holds a frame number pattern.
    std::optional<std::string> beforeAfter;
    /// An image file or "builtin:chart[:WIDTHxHEIGHT]"; with --frames it may hold a frame number pattern.
    std::string input;
    /// The size of the built-in chart when the input is one.
    std::optional<ChartSize> chart;
    /// An image file; with --frames it holds a frame number pattern. May be empty with --info.
    std::string output;

    HostProfile host() const { return hostProfile.value_or(HostProfile{}); }
};

/// Reads the arguments after the program name; throws UsageError.
Options parseCommandLine(const std::vector<std::string>& arguments);

/// Checks that the file names of a render fit the frames asked for: with
/// --frames a numbered OUTPUT (and --before-after), without it no numbered
/// name at all; throws UsageError.
void requireFramePatterns(const Options& options);

/// The help text.
std::string usageText();

/// "tessaline-render VERSION", the product's version.
std::string versionText();

} // namespace render
