#include "RenderCommand.h"

#include "CommandLine.h"
#include "ImageFiles.h"
#include "ParamText.h"
#include "TestChart.h"

#include <ofxhost/DescribeJson.h>
#include <ofxhost/Host.h>
#include <ofxhost/HostError.h>
#include <ofxhost/Status.h>

#include <optional>

namespace render {

using ofxhost::HostError;
using ofxhost::statusName;

namespace {

constexpr const char* kChartInput = "builtin:chart";

const char* pathName(ofxhost::RenderPath path)
{
    switch (path) {
    case ofxhost::RenderPath::Cuda:
        return "CUDA path";
    case ofxhost::RenderPath::OpenCL:
        return "OpenCL path";
    case ofxhost::RenderPath::Cpu:
    case ofxhost::RenderPath::Auto:
        break;
    }
    return "CPU path";
}

void loadPlugin(ofxhost::Host& host, const Options& options)
{
    const std::filesystem::path bundle = options.bundle ? *options.bundle : defaultBundle();
    const ofxhost::LoadOutcome outcome = host.load(bundle);
    if (!outcome.ok())
        throw HostError("the plug-in failed " + outcome.failedAction + ": " + statusName(outcome.status));
}

void requireOk(OfxStatus status, const std::string& what)
{
    if (status != kOfxStatOK && status != kOfxStatReplyDefault)
        throw HostError(what + " failed: " + statusName(status));
}

int describe(const Options& options, std::ostream& out)
{
    ofxhost::HostOptions hostOptions;
    hostOptions.filmLight = options.filmLight;
    ofxhost::Host host(hostOptions);
    loadPlugin(host, options);
    ofxhost::writeDescribeJson(out, host.plugin(), host.describeCapture());
    return 0;
}

int renderFrame(const Options& options, std::ostream& err)
{
    ofxhost::HostOptions hostOptions;
    hostOptions.filmLight = options.filmLight;
    ofxhost::Host host(hostOptions);
    loadPlugin(host, options);
    if (options.vramBytes)
        requireOk(host.setAllocatedVram(*options.vramBytes, 0), "granting GPU memory");

    ofxhost::Instance& instance = host.createInstance();
    for (const auto& [name, text] : options.sets) {
        const ofxhost::ParamValue value = parseParamText(instance.parameter(name), text);
        requireOk(instance.setParam(name, value, options.time), "setting " + name);
    }

    ofxhost::ImageBuffer input = options.input == kChartInput ? makeTestChart() : readImage(options.input);
    instance.setSourceImage(input);

    ofxhost::RenderRequest request;
    request.time = options.time;
    request.renderScale = {options.renderScale, options.renderScale};
    request.thumbnailArgument = options.thumbnail;
    request.thumbnailClip = options.thumbnail;
    request.path = options.cpuHost ? ofxhost::RenderPath::Cpu : ofxhost::RenderPath::Auto;
    const ofxhost::RenderResult result = instance.render(request);
    const ofxhost::ImageBuffer& output = instance.outputImage();
    err << "render: " << statusName(result.status) << " (" << pathName(result.path) << ", " << output.width() << "x"
        << output.height() << ")\n";
    if (result.status != kOfxStatOK)
        throw HostError("the render failed; nothing was written");

    PendingFile written = writeImage(options.output, output);
    std::optional<PendingFile> comparison;
    if (options.beforeAfter)
        comparison.emplace(writeBeforeAfter(*options.beforeAfter, input, output));
    written.commit();
    if (comparison)
        comparison->commit();

    if (const std::size_t violations = host.violations().size())
        err << "tessaline-render: the plug-in broke the OpenFX standard " << violations << " time(s) (see above)\n";
    return 0;
}

} // namespace

std::filesystem::path defaultBundle()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path().parent_path() / "Tessaline.ofx.bundle";
        if (std::filesystem::is_directory(beside))
            return beside;
    }
    return "/usr/OFX/Plugins/Tessaline.ofx.bundle";
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    Options options;
    try {
        options = parseCommandLine(arguments);
    } catch (const UsageError& e) {
        err << "tessaline-render: " << e.what() << "\n(run tessaline-render --help for usage)\n";
        return 2;
    }
    if (options.help) {
        out << usageText();
        return 0;
    }
    try {
        return options.describe ? describe(options, out) : renderFrame(options, err);
    } catch (const std::exception& e) {
        err << "tessaline-render: " << e.what() << '\n';
        return 1;
    }
}

} // namespace render
