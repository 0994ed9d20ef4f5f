#include "ColourConfig.h"

#include "EncodingChoice.h"
#include "FileEncoding.h"
#include "ParamText.h"

#include <modules/colorManagement/Encodings.h>
#include <ofxhost/HostError.h>

#include <OpenColorIO/OpenColorIO.h>

#include <algorithm>
#include <cstdlib>

namespace OCIO = OCIO_NAMESPACE;

namespace render {

using ofxhost::HostError;

struct ColourConfig::Config {
    OCIO::ConstConfigRcPtr config;
};

namespace {

/// A step of the route: the config's processor from one colour space (or
/// through a display and view) applied to an image's RGBA floats in place.
std::function<void(ofxhost::ImageBuffer&)> processorStep(OCIO::ConstProcessorRcPtr processor) {
    const OCIO::ConstCPUProcessorRcPtr cpu = processor->getDefaultCPUProcessor();
    return [cpu](ofxhost::ImageBuffer& image) {
        OCIO::PackedImageDesc pixels(image.pixel(0, 0), image.width(), image.height(), 4, OCIO::BIT_DEPTH_F32,
                                     sizeof(float), 4 * sizeof(float), static_cast<std::ptrdiff_t>(image.rowBytes()));
        cpu->apply(pixels);
    };
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

ColourConfig::ColourConfig(std::string path, std::unique_ptr<Config> config)
    : path_(std::move(path)), config_(std::move(config)) {}
ColourConfig::ColourConfig(ColourConfig&&) noexcept = default;
ColourConfig::~ColourConfig() = default;

std::optional<ColourConfig> ColourConfig::load(const Options& options) {
    const char* environment = std::getenv("OCIO");
    const std::string path = options.ocio ? *options.ocio : environment ? environment : "";
    if (path.empty()) return std::nullopt;
    try {
        auto config = std::make_unique<Config>(Config{OCIO::Config::CreateFromFile(path.c_str())});
        config->config->validate();
        return ColourConfig(path, std::move(config));
    } catch (const OCIO::Exception& e) {
        throw HostError("the colour-management config " + path + " (" + (options.ocio ? "--ocio" : "$OCIO") +
                        ") does not load: " + e.what());
    }
}

std::optional<std::string> ColourConfig::find(const std::string& name) const {
    // Names and aliases alike; the config's own name of the space comes back.
    const OCIO::ConstColorSpaceRcPtr space = config_->config->getColorSpace(name.c_str());
    if (!space) return std::nullopt;
    return std::string(space->getName());
}

void ColourConfig::list(std::ostream& out) const {
    const OCIO::ConstConfigRcPtr& config = config_->config;
    for (int i = 0; i < config->getNumColorSpaces(); ++i) {
        const OCIO::ConstColorSpaceRcPtr space = config->getColorSpace(config->getColorSpaceNameByIndex(i));
        std::vector<std::string> aliases;
        for (size_t a = 0; a < space->getNumAliases(); ++a) aliases.emplace_back(space->getAlias(a));
        std::string description = space->getDescription();
        description = description.substr(0, description.find('\n'));
        out << space->getName();
        if (!aliases.empty()) out << "  (" << listed(aliases) << ")";
        if (*space->getFamily()) out << "  [" << space->getFamily() << "]";
        if (!description.empty()) out << "  " << description;
        out << '\n';
    }
}

ColourRoute ColourConfig::route(ofxhost::Instance& instance, const Options& options, const std::string& input,
                                std::ostream& err) const {
    const OCIO::ConstConfigRcPtr& config = config_->config;
    const auto known = [&](const std::string& name, const char* what) {
        const std::optional<std::string> found = find(name);
        if (!found)
            throw UsageError(std::string(what) + " \"" + name + "\" is no colour space of the config " + path_ +
                             " (tessaline-render --list-colorspaces lists them)");
        return *found;
    };

    // The input's colour space: as the command line says, else the first name
    // the file states that the config knows.
    std::string inputSpace;
    if (options.colorspace) {
        inputSpace = known(*options.colorspace, "--colorspace");
    } else {
        const std::vector<std::string> stated =
            input.empty() ? std::vector<std::string>{"ACEScct"} : statedColourNames(input);
        for (const std::string& name : stated)
            if (const std::optional<std::string> found = find(name); found && inputSpace.empty()) inputSpace = *found;
        if (inputSpace.empty())
            throw UsageError(input + ": " +
                             (stated.empty() ? "no colour space stated"
                                             : "the colour space it states (" + listed(stated) + ") is none") +
                             " of the config " + path_ + "; --colorspace NAME says which it is");
    }

    // The effect's preferred colour space that the config knows, which it
    // receives and renders in.
    const std::vector<std::string> preferred = instance.preferredSourceColourspaces();
    std::string effectName, effectSpace;
    for (const std::string& name : preferred)
        if (const std::optional<std::string> found = find(name); found && effectSpace.empty())
            effectName = name, effectSpace = *found;
    if (effectSpace.empty())
        throw HostError("the config " + path_ + " has none of the colour spaces the effect prefers (" +
                        listed(preferred) + ")");
    const int encoding = PAVO::encodingNamed(effectName);
    if (encoding < 0) throw HostError("the effect prefers \"" + effectName + "\", which is none of its encodings");
    const auto setsEncoding = [](const ParamAssignment& set) { return set.first == kEncodingParam; };
    if (std::any_of(options.sets.begin(), options.sets.end(), setsEncoding))
        throw UsageError(std::string(kEncodingParam) +
                         " is the host's to set while a colour-management config is in "
                         "use: it renders in the colour space the effect prefers (" +
                         effectName + "); --colorspace says what the input is");
    const OfxStatus status = instance.setParam(
        kEncodingParam, parseParamText(instance.parameter(kEncodingParam), PAVO::kEncodings[encoding].label));
    if (status != kOfxStatOK && status != kOfxStatReplyDefault)
        throw HostError("setting " + std::string(kEncodingParam) + " failed");
    instance.setSourceColourspace(effectName);

    // The output: the input's space, another one, or a display and view.
    ColourRoute route;
    route.effectEncoding = encoding;
    route.toEffect = processorStep(config->getProcessor(inputSpace.c_str(), effectSpace.c_str()));
    if (options.display || options.view) {
        if (!options.display || !options.view) throw UsageError("--display and --view go together");
        const OCIO::DisplayViewTransformRcPtr transform = OCIO::DisplayViewTransform::Create();
        transform->setSrc(effectSpace.c_str());
        transform->setDisplay(options.display->c_str());
        transform->setView(options.view->c_str());
        const char* shown = config->getDisplayViewColorSpaceName(options.display->c_str(), options.view->c_str());
        if (!shown || !*shown)
            throw UsageError("the config " + path_ + " has no display \"" + *options.display + "\" with a view \"" +
                             *options.view + "\"");
        route.fromEffect = processorStep(config->getProcessor(transform));
        route.output.name = shown;
    } else {
        const std::string outputSpace =
            options.outputColorspace ? known(*options.outputColorspace, "--output-colorspace") : inputSpace;
        route.fromEffect = processorStep(config->getProcessor(effectSpace.c_str(), outputSpace.c_str()));
        route.output.name = outputSpace;
    }
    if (const int named = PAVO::encodingNamed(route.output.name); named >= 0) {
        const ColourTag tag = tagOf(named);
        route.output.chromaticities = tag.chromaticities;
        route.output.dpxTransfer = tag.dpxTransfer;
        route.output.dpxColorimetric = tag.dpxColorimetric;
    }
    if (!options.quiet)
        err << "tessaline-render: colour through " << path_ << ": " << (input.empty() ? "the chart" : input) << " is \""
            << inputSpace << "\", the effect renders in \"" << effectSpace << "\", the output is \""
            << route.output.name << "\"\n";
    return route;
}

} // namespace render
