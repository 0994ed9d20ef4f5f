#pragma once

#include "Frames.h"

#include <ofxhost/HostOptions.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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

/// Everything tessaline-render was asked to do.
struct Options {
    bool help = false;
    bool describe = false;
    bool listParams = false;
    bool filmLight = false;
    /// The OpenFX version the host presents (--host ofx14|ofx15).
    ofxhost::OfxVersion ofxVersion = ofxhost::OfxVersion::V1_5;
    bool quiet = false;
    std::optional<std::filesystem::path> bundle;
    /// --set NAME=VALUE in command-line order.
    std::vector<std::pair<std::string, std::string>> sets;
    /// --preset [MODULE=]FILE in command-line order; they apply before the sets.
    std::vector<PresetLoad> presets;
    std::optional<std::string> exportPreset;
    bool listPresets = false;
    /// False when the run only exports or lists presets (no INPUT and OUTPUT).
    bool renders = true;
    /// Render time of a single frame; a sequence renders each frame at its number.
    double time = 0.0;
    std::optional<FrameRange> frames;
    std::optional<SampleType> format;
    double renderScale = 1.0;
    bool thumbnail = false;
    std::optional<double> vramBytes;
    bool cpuHost = false;
    /// A PNG path; with --frames it holds a frame number pattern.
    std::optional<std::string> beforeAfter;
    /// An image file or "builtin:chart[:WIDTHxHEIGHT]"; with --frames it may hold a frame number pattern.
    std::string input;
    /// The size of the built-in chart when the input is one.
    std::optional<ChartSize> chart;
    /// An image file; with --frames it holds a frame number pattern.
    std::string output;
};

/// Reads the arguments after the program name; throws UsageError.
Options parseCommandLine(const std::vector<std::string>& arguments);

/// The help text.
std::string usageText();

} // namespace render
