#include "CommandLine.h"

#include <charconv>
#include <cmath>

namespace render {

namespace {

double parseNumber(const std::string& option, const std::string& text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value))
        throw UsageError(option + " expects a number, not \"" + text + "\"");
    return value;
}

/// Walks the argument list, handing out option values.
class Arguments {
public:
    explicit Arguments(const std::vector<std::string>& arguments) : arguments_(arguments) {}
    bool done() const { return next_ == arguments_.size(); }
    const std::string& take() { return arguments_[next_++]; }
    const std::string& valueOf(const std::string& option)
    {
        if (done())
            throw UsageError(option + " needs a value");
        return take();
    }

private:
    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
};

} // namespace

Options parseCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> positional;
    Arguments args(arguments);
    while (!args.done()) {
        const std::string& argument = args.take();
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--describe") {
            options.describe = true;
        } else if (argument == "--filmlight") {
            options.filmLight = true;
        } else if (argument == "--bundle") {
            options.bundle = args.valueOf(argument);
        } else if (argument == "--set") {
            const std::string& assignment = args.valueOf(argument);
            const auto equals = assignment.find('=');
            if (equals == std::string::npos || equals == 0)
                throw UsageError("--set expects NAME=VALUE, not \"" + assignment + "\"");
            options.sets.emplace_back(assignment.substr(0, equals), assignment.substr(equals + 1));
        } else if (argument == "--time") {
            options.time = parseNumber(argument, args.valueOf(argument));
        } else if (argument == "--render-scale") {
            options.renderScale = parseNumber(argument, args.valueOf(argument));
            if (options.renderScale <= 0.0 || options.renderScale > 1.0)
                throw UsageError("--render-scale must lie in (0, 1]");
        } else if (argument == "--thumbnail") {
            options.thumbnail = true;
        } else if (argument == "--vram") {
            options.vramBytes = parseNumber(argument, args.valueOf(argument));
            if (*options.vramBytes < 0.0)
                throw UsageError("--vram must not be negative");
        } else if (argument == "--cpu-host") {
            options.cpuHost = true;
        } else if (argument == "--before-after") {
            options.beforeAfter = args.valueOf(argument);
        } else if (argument.starts_with("--")) {
            throw UsageError("unknown option " + argument);
        } else {
            positional.push_back(argument);
        }
    }
    if (options.help)
        return options;
    if (options.vramBytes && !options.filmLight)
        throw UsageError("--vram needs --filmlight (it is a FilmLight host action)");
    if (options.describe) {
        if (!positional.empty())
            throw UsageError("--describe takes no input or output");
        return options;
    }
    if (positional.size() != 2)
        throw UsageError("expected INPUT and OUTPUT");
    options.input = positional[0];
    options.output = positional[1];
    return options;
}

std::string usageText()
{
    return "usage: tessaline-render --describe [--filmlight] [--bundle PATH]\n"
           "       tessaline-render [options] INPUT OUTPUT\n"
           "\n"
           "Loads the Tessaline OpenFX bundle as a host does and renders one frame, or prints\n"
           "the plug-in's description and parameters as JSON.\n"
           "\n"
           "  INPUT                an EXR, DPX, TIFF or PNG image, or builtin:chart\n"
           "  OUTPUT               .exr, .dpx, .tif/.tiff or .png\n"
           "  --bundle PATH        the bundle folder (default: ../Tessaline.ofx.bundle beside\n"
           "                       this program, else /usr/OFX/Plugins/Tessaline.ofx.bundle)\n"
           "  --set NAME=VALUE     set a parameter (numbers; true/false; a choice by index or\n"
           "                       option label; a string choice by value); repeatable\n"
           "  --time T             render time (default 0)\n"
           "  --render-scale S     render scale in (0, 1] (default 1)\n"
           "  --thumbnail          render as a thumbnail\n"
           "  --filmlight          act as a FilmLight host\n"
           "  --vram BYTES         FilmLight: grant BYTES of GPU memory to device 0 first\n"
           "  --cpu-host           render on the plain CPU path instead of the CUDA path\n"
           "  --before-after PATH  also write a PNG with input and output side by side\n"
           "  --describe           print the description as JSON\n";
}

} // namespace render
