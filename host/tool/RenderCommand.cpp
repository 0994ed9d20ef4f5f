#include "RenderCommand.h"

#include "ColourConfig.h"
#include "ColourRoute.h"
#include "CommandLine.h"
#include "DisplayPicture.h"
#include "EncodingChoice.h"
#include "ImageFiles.h"
#include "LookPresets.h"
#include "ParamTable.h"
#include "ParamText.h"
#include "Pipeline.h"
#include "Progress.h"
#include "ShotInfo.h"
#include "TestChart.h"

#include <framework/ModuleParamNames.h>
#include <modules/globalSettings/AutoResolution.h>

#include <ofxhost/DescribeJson.h>
#include <ofxhost/Host.h>
#include <ofxhost/HostError.h>
#include <ofxhost/ReducedImage.h>
#include <ofxhost/Status.h>

#include <algorithm>
#include <limits>
#include <malloc.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <variant>

namespace render {

using ofxhost::HostError;
using ofxhost::ImageBuffer;
using ofxhost::statusName;

namespace {

const char* pathName(ofxhost::RenderPath path) {
    switch (path) {
    case ofxhost::RenderPath::Cuda:
        // This host hands the GPU path host memory: the plug-in runs it on its CPU runtime.
        return "GPU path on the CPU runtime";
    case ofxhost::RenderPath::OpenCL:
        return "OpenCL path";
    case ofxhost::RenderPath::Cpu:
    case ofxhost::RenderPath::Auto:
        break;
    }
    return "CPU path";
}

ofxhost::HostOptions hostOptions(const Options& options, BatchDialogs& dialogs) {
    ofxhost::HostOptions hostOptions;
    hostOptions.filmLight = options.host().filmLight;
    hostOptions.ofxVersion = options.host().ofxVersion;
    hostOptions.dialogs = &dialogs;
    return hostOptions;
}

/// Our host as the command line asks for it, with the plug-in loaded and its
/// dialogs answered on `err`.
struct LoadedPlugin {
    BatchDialogs dialogs;
    ofxhost::Host host;

    LoadedPlugin(const Options& options, std::ostream& err)
        : dialogs(err, options.quiet), host(hostOptions(options, dialogs)) {
        const std::filesystem::path bundle = options.bundle ? *options.bundle : defaultBundle();
        const ofxhost::LoadOutcome outcome = host.load(bundle);
        if (!outcome.ok())
            throw HostError("the plug-in failed " + outcome.failedAction + ": " + statusName(outcome.status));
    }
};

void requireOk(OfxStatus status, const std::string& what) {
    if (status != kOfxStatOK && status != kOfxStatReplyDefault)
        throw HostError(what + " failed: " + statusName(status));
}

/// The description with each choice's options as an instance holds them: the
/// plug-in may add options (user presets) when it creates an instance.
ofxhost::DescribeCapture withInstanceChoices(ofxhost::DescribeCapture capture, const ofxhost::Instance& instance) {
    for (auto& param : capture.params) {
        if (param.kind != ofxhost::ParamKind::Choice && param.kind != ofxhost::ParamKind::StringChoice) continue;
        for (const char* property : {kOfxParamPropChoiceOption, kOfxParamPropChoiceEnum}) {
            const auto values = instance.parameter(param.name).properties().values(property);
            const auto* texts = values ? std::get_if<std::vector<std::string>>(&*values) : nullptr;
            if (texts == nullptr || texts->empty()) continue;
            auto& entries = param.properties.entries;
            const auto entry =
                std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == property; });
            if (entry != entries.end())
                entry->values = *values;
            else
                entries.push_back({property, *values});
        }
    }
    return capture;
}

int describe(const Options& options, std::ostream& out, std::ostream& err) {
    LoadedPlugin loaded(options, err);
    ofxhost::Host& host = loaded.host;
    if (options.listParams)
        writeParamTable(out, withInstanceChoices(host.describeCapture(), host.createInstance()));
    else
        ofxhost::writeDescribeJson(out, host.plugin(), host.describeCapture());
    return 0;
}

/// One frame to render: its number, time and files.
struct FrameJob {
    int frame = 0;
    double time = 0.0;
    std::string input;
    std::filesystem::path output;
    std::optional<std::filesystem::path> beforeAfter;
};

std::string framePath(const std::string& text, int frame) {
    const auto pattern = FramePattern::find(text);
    return pattern ? pattern->path(frame) : text;
}

/// The frames of the run, each worked out when it is needed: a long sequence is never listed.
class FrameJobs {
public:
    explicit FrameJobs(const Options& options) : options_(options) {}

    std::size_t size() const { return options_.frames ? options_.frames->count() : 1; }

    FrameJob operator[](std::size_t index) const {
        if (!options_.frames) return {0, options_.time, options_.input, options_.output, options_.beforeAfter};
        const int frame = options_.frames->at(index);
        FrameJob job{frame, static_cast<double>(frame), framePath(options_.input, frame),
                     framePath(options_.output, frame), std::nullopt};
        if (options_.beforeAfter) job.beforeAfter = framePath(*options_.beforeAfter, frame);
        return job;
    }

private:
    const Options& options_;
};

/// A name with links and "." or ".." resolved as far as its folders exist.
std::filesystem::path resolvedPath(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

/// Whether two names lead to the same file.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    return resolvedPath(a) == resolvedPath(b);
}

/// An existing file's device and inode, which every name of it shares.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

/// Refuses a run that would write over one of its input files, in any frame:
/// an output or before/after picture whose name, resolved, or whose file (a
/// link to it, another name of it) is an input's.
void requireInputsKept(const Options& options, const FrameJobs& jobs) {
    if (options.chart) return;
    std::set<std::filesystem::path> inputNames;
    std::set<std::pair<dev_t, ino_t>> inputFiles;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::string input = jobs[i].input;
        inputNames.insert(resolvedPath(input));
        if (const auto identity = fileIdentity(input)) inputFiles.insert(*identity);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const FrameJob job = jobs[i];
        for (const std::optional<std::filesystem::path>& written : {std::optional(job.output), job.beforeAfter}) {
            if (!written) continue;
            const auto identity = fileIdentity(*written);
            if (inputNames.contains(resolvedPath(*written)) || (identity && inputFiles.contains(*identity)))
                throw UsageError(written->string() + " is an input file of this run: an input is never overwritten; "
                                                     "give the output another name");
        }
    }
}

/// Checks before any work that the output names fit: file types and --format,
/// and a before/after picture that would not replace the frame it shows.
/// Placeholders of different widths meet only at the widest numbers, so the
/// first and the last frame tell.
void checkOutputNames(const Options& options, const FrameJobs& jobs) {
    outputLayout(options.output, FileLayout{}, options.format);
    if (!options.beforeAfter) return;
    requirePngName(*options.beforeAfter);
    for (const FrameJob& job : {jobs[0], jobs[jobs.size() - 1]})
        if (sameFile(job.output, *job.beforeAfter))
            throw UsageError("--before-after names the output file " + job.output.string() +
                             "; the picture needs a name of its own");
}

/// The error for a name no parameter has, with the names it may have meant.
UsageError noSuchParameter(const ofxhost::Instance& instance, const std::string& name) {
    std::vector<std::string> names;
    for (const auto& param : instance.params().params())
        if (ofxhost::kindHasValue(param->kind())) names.push_back(param->name());
    std::string meant;
    for (const std::string& near : nearestNames(name, names)) meant += (meant.empty() ? "" : " or ") + near;
    return UsageError("there is no parameter " + name + (meant.empty() ? "" : "; did you mean " + meant + "?") +
                      " (tessaline-render --list-params lists them)");
}

/// Sets one parameter; a name, text or value that does not fit is a UsageError.
void applySet(ofxhost::Instance& instance, const ParamAssignment& set, double time) {
    const auto& [name, text] = set;
    const ofxhost::Param* param = instance.params().find(name);
    if (param == nullptr) throw noSuchParameter(instance, name);
    const ofxhost::ParamValue value = parseParamText(*param, text);
    OfxStatus status = kOfxStatOK;
    try {
        status = instance.setParam(name, value, time);
    } catch (const HostError& e) {
        throw UsageError(e.what()); // the value lies outside the parameter's range
    }
    requireOk(status, "setting " + name);
}

/// The look the command line asks for: its looks (preset files and preset
/// menu choices) in command-line order, then every other --set, so that a
/// look never undoes a value set beside it.
void applyLook(ofxhost::Instance& instance, BatchDialogs& dialogs, const Options& options, double time) {
    requirePresetModules(instance, options.looks);
    for (const LookStep& step : options.looks) {
        if (const auto* preset = std::get_if<PresetLoad>(&step))
            loadPreset(instance, dialogs, *preset, time);
        else
            applySet(instance, std::get<ParamAssignment>(step), time);
    }
    for (const ParamAssignment& set : options.sets) applySet(instance, set, time);
}

/// The look, then the export and the preset menus when asked.
void prepareLook(ofxhost::Instance& instance, BatchDialogs& dialogs, const Options& options, std::ostream& out,
                 double time) {
    applyLook(instance, dialogs, options, time);
    if (options.exportPreset) exportPreset(instance, dialogs, *options.exportPreset, time);
    if (options.listPresets) writePresetMenus(out, instance);
}

/// Renders the input as the encoding its file states, unless the command line
/// sets one (or the plug-in has no such choice), and says which on `err`: one
/// line, a note unless --quiet (also when the file states nothing), a warning
/// when the effect has no such encoding. Returns the choice.
std::optional<EncodingChoice> takeFileEncoding(ofxhost::Instance& instance, const Options& options,
                                               const std::string& file, std::ostream& err) {
    const std::optional<EncodingChoice> choice = chooseEncoding(instance, options, file);
    if (!choice || choice->source == EncodingSource::CommandLine) return choice;
    const std::string choose = " (--set " + std::string(kEncodingParam) + "=... chooses another)\n";
    if (choice->source == EncodingSource::Parameter) {
        if (choice->statement.empty() && !options.quiet)
            err << "tessaline-render: " << file << ": no colour space stated: taking \"" << choice->label
                << "\" (the parameter's value)" << choose;
        else if (!choice->statement.empty())
            err << "tessaline-render: " << file << ": " << choice->statement << ", which no " << kEncodingParam
                << " option is: rendered as \"" << choice->label << "\"" << choose;
        return choice;
    }
    requireOk(instance.setParam(kEncodingParam, parseParamText(instance.parameter(kEncodingParam), choice->label)),
              "setting " + std::string(kEncodingParam));
    if (!options.quiet)
        err << "tessaline-render: " << file << ": " << choice->statement << ": rendered as \"" << choice->label << "\""
            << choose;
    return choice;
}

constexpr const char* kResolutionParam = "globalSettings_resolution";
constexpr const char* kPreviewTexturesParam = "globalSettings_previewTextures";

/// Renders with the resolution factor "auto" unless the command line sets the
/// factor, so that grain and glow keep their size relative to the frame, and
/// says which factor it took for a frame `height` lines high.
void takeAutoResolution(ofxhost::Instance& instance, const Options& options, int height, std::ostream& err) {
    const ofxhost::Param* param = instance.params().find(kResolutionParam);
    const auto setsFactor = [](const ParamAssignment& set) { return set.first.starts_with(kResolutionParam); };
    if (param == nullptr || std::any_of(options.sets.begin(), options.sets.end(), setsFactor)) return;
    requireOk(instance.setParam(kResolutionParam, parseParamText(*param, "auto")),
              "setting " + std::string(kResolutionParam));
    if (!options.quiet)
        err << "tessaline-render: resolution factor auto: " << PAVO::autoResolutionFactor(height) << " for frames "
            << height << " lines high (--set " << kResolutionParam << "=... chooses another)\n";
}

/// Says on `err` when the texture stages will leave the picture as it is, and
/// how to turn them on: every texture module is off, or a reduced render skips them.
void noteUnchangedPicture(const ofxhost::Instance& instance, const Options& options, std::ostream& err) {
    if (options.quiet) return;
    bool anyModule = false, anyOn = false;
    for (const auto& param : instance.params().params()) {
        const std::string& name = param->name();
        if (param->kind() != ofxhost::ParamKind::Boolean ||
            name != PAVO::ModuleParamNames{std::string(PAVO::modulePrefix(name))}.enabled())
            continue;
        anyModule = true;
        anyOn = anyOn || instance.paramAs<bool>(name);
    }
    if (anyModule && !anyOn) {
        err << "tessaline-render: every texture module is off, so the picture only goes through the colour "
               "transforms; a look turns them on (--preset FILE, or --set \"preset_global=LABEL\" with a look "
               "--list-presets lists), as does --set MODULE_enabled=true\n";
        return;
    }
    const bool reduced = options.renderScale < 1.0 || options.thumbnail;
    if (reduced && instance.params().find(kPreviewTexturesParam) && !instance.paramAs<bool>(kPreviewTexturesParam))
        err << "tessaline-render: a reduced render (--render-scale below 1, --thumbnail) skips the texture modules, "
               "as a host's preview does; --set "
            << kPreviewTexturesParam << "=true runs them with every size scaled to the picture\n";
}

/// The height of the first frame's input at full scale.
int inputHeight(const Options& options, const FrameJob& first) {
    return options.chart ? options.chart->height : readHeader(first.input).height;
}

/// Whether a frame's files are complete already (--skip-existing): each a
/// regular file, not a temporary, that reads as an image of the size the
/// frame renders at.
bool frameComplete(const Options& options, const FrameJob& job) {
    try {
        const ImageHeader input =
            options.chart ? ImageHeader{options.chart->width, options.chart->height, {}} : readHeader(job.input);
        const int width = ofxhost::reducedLength(input.width, options.renderScale);
        const int height = ofxhost::reducedLength(input.height, options.renderScale);
        const auto complete = [&](const std::filesystem::path& file, int expectedWidth) {
            std::error_code error;
            if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return false;
            const ImageHeader written = readHeader(file);
            return written.width == expectedWidth && written.height == height;
        };
        return complete(job.output, width) && (!job.beforeAfter || complete(*job.beforeAfter, 2 * width));
    } catch (const std::exception&) {
        return false; // unreadable, or the input is missing: rendered (and reported) as any frame
    }
}

/// The colour-management config of the run: --ocio's, else $OCIO's, else none
/// (then the options that name its colour spaces are a UsageError).
std::optional<ColourConfig> colourConfig(const Options& options) {
    std::optional<ColourConfig> config = ColourConfig::load(options);
    if (!config && (options.colorspace || options.outputColorspace || options.display || options.listColorspaces))
        throw UsageError("--colorspace, --output-colorspace, --display, --view and --list-colorspaces name colour "
                         "spaces of a colour-management config: give one with --ocio FILE or $OCIO");
    return config;
}

/// How colour goes through the render of `input` (its first frame): through
/// the colour-management config when there is one, else the effect's own
/// encodings, taken from what the file states.
ColourRoute colourRoute(ofxhost::Instance& instance, const Options& options, const std::string& input,
                        std::ostream& err) {
    if (const std::optional<ColourConfig> config = colourConfig(options))
        return config->route(instance, options, options.chart ? "" : input, err);
    const std::optional<EncodingChoice> encoding =
        options.chart ? std::nullopt : takeFileEncoding(instance, options, input, err);
    // An effect without encodings (a test plug-in) gets its files' values as they are.
    const int effectEncoding = instance.params().find(kEncodingParam) ? instance.paramAs<int>(kEncodingParam) : -1;
    return builtInRoute(effectEncoding, encoding && encoding->ap0);
}

/// A run without INPUT and OUTPUT: the look is exported or listed, nothing rendered.
int lookOnly(const Options& options, std::ostream& out, std::ostream& err) {
    LoadedPlugin loaded(options, err);
    prepareLook(loaded.host.createInstance(), loaded.dialogs, options, out, options.time);
    return 0;
}

/// Reports what the renderer knows of the shot; 1 when a render of it would
/// stop. The effect is asked for its memory estimate as a FilmLight host asks
/// it (the hosts that plan GPU memory with it).
int info(const Options& options, std::ostream& out, std::ostream& err) {
    ShotInfo shot = inspectShot(options);
    Options asFilmLight = options;
    asFilmLight.hostProfile = kFilmLightProfile;
    LoadedPlugin loaded(asFilmLight, err);
    ofxhost::Instance& instance = loaded.host.createInstance();
    const double time = shot.range ? shot.range->first : 0.0;
    applyLook(instance, loaded.dialogs, options, time);
    if (shot.image) {
        shot.encoding = chooseEncoding(instance, options, options.chart ? "" : *shot.file);
        ofxhost::RenderRequest request;
        request.time = time;
        request.window = OfxRectI{0, 0, shot.image->width, shot.image->height};
        const ofxhost::VramRequirements estimate = instance.vramRequirements(request);
        requireOk(estimate.status, "asking the effect for its memory estimate");
        shot.effectMemory = estimate;
    }
    if (options.json)
        writeShotInfoJson(out, shot);
    else
        writeShotInfo(out, shot);
    const std::vector<std::string> problems = shotProblems(shot);
    for (const std::string& problem : problems) err << "tessaline-render: " << problem << '\n';
    return problems.empty() ? 0 : 1;
}

/// Reports every frame of a numbered input that is missing, by number.
void requireInputFrames(const Options& options) {
    if (!options.frames || !FramePattern::find(options.input)) return;
    const std::vector<int> missing = findFrameFiles(options.input, *options.frames).missing;
    if (!missing.empty()) throw HostError(missingFramesProblem(options.input, missing) + "; nothing was rendered");
}

/// Hands out each frame's source: a numbered input read frame by frame, a
/// still image or the chart read once, and handed itself (not a copy) to the
/// last frame.
class FrameSource {
public:
    FrameSource(const Options& options, std::size_t frames) : copies_(imagesPerFrame(options)), stillUses_(frames) {
        if (options.chart)
            still_ = LoadedImage{makeTestChart(options.chart->width, options.chart->height), FileLayout{}};
        else if (!options.frames || !FramePattern::find(options.input))
            still_ = readImage(options.input, copies_ + 1);
    }

    LoadedImage read(const FrameJob& job) {
        if (!still_) return readImage(job.input, copies_);
        return --stillUses_ == 0 ? std::move(*still_) : *still_;
    }

private:
    /// The images of a frame's size the run holds at once: the source, the
    /// output, and the source again for a before/after picture.
    static int imagesPerFrame(const Options& options) { return options.beforeAfter ? 3 : 2; }

    int copies_;
    std::size_t stillUses_;
    std::optional<LoadedImage> still_;
};

/// A rendered frame on its way to the writer: the output file's pixels, and
/// the before/after picture's halves as display values.
struct RenderedFrame {
    ImageBuffer output;
    std::optional<std::pair<ImageBuffer, ImageBuffer>> comparison;
    FileLayout sourceLayout;
};

RenderedFrame renderFrame(ofxhost::Instance& instance, const BatchDialogs& dialogs, const Options& options,
                          const ColourRoute& colour, const FrameJob& job, LoadedImage source, std::ostream* report) {
    // A reduced render gets the picture at its own size, as from a host's proxy.
    if (options.renderScale < 1.0) source.image = ofxhost::areaReduced(source.image, options.renderScale);
    if (colour.toEffect) colour.toEffect(source.image);
    instance.setSourceImage(std::move(source.image));

    ofxhost::RenderRequest request;
    request.time = job.time;
    request.renderScale = {options.renderScale, options.renderScale};
    request.thumbnailArgument = options.thumbnail;
    request.thumbnailClip = options.thumbnail;
    request.path = options.host().cpuPath ? ofxhost::RenderPath::Cpu : ofxhost::RenderPath::Auto;
    const int errorsBefore = dialogs.errorCount();
    const ofxhost::RenderResult result = instance.render(request);
    ImageBuffer output = instance.takeOutputImage();
    // The source goes on only as the before/after picture's left half: without
    // one it is freed before the frame is written.
    std::optional<ImageBuffer> before;
    if (ImageBuffer rendered = instance.takeSourceImage(); job.beforeAfter) before = std::move(rendered);
    if (report != nullptr)
        *report << "render: " << statusName(result.status) << " (" << pathName(result.path) << ", " << output.width()
                << "x" << output.height() << ")\n";
    const std::string frame = options.frames ? "frame " + std::to_string(job.frame) + ": " : "";
    if (result.status != kOfxStatOK)
        throw HostError(frame + "the render failed (" + statusName(result.status) + "); nothing was written for it");
    // A plug-in that refuses a frame may still hand back the source (the
    // effect does for sizes it cannot render), with an error message.
    if (dialogs.errorCount() != errorsBefore)
        throw HostError(frame + "the plug-in refused it (see its message above); nothing was written for it");
    // Both halves of the before/after picture come from the effect's encoding
    // through one display transform (an effect without encodings: as they are).
    std::optional<std::pair<ImageBuffer, ImageBuffer>> comparison;
    if (before && colour.effectEncoding >= 0)
        comparison.emplace(displayPicture(*before, colour.effectEncoding),
                           displayPicture(output, colour.effectEncoding));
    else if (before)
        comparison.emplace(std::move(*before), output);
    if (colour.fromEffect) colour.fromEffect(output);
    return {std::move(output), std::move(comparison), source.layout};
}

/// Writes a frame's files, stating `colour`, under temporary names and renames
/// them once all are complete. Returns how many samples the file type clipped.
std::size_t writeFrame(const Options& options, const ColourTag& colour, const FrameJob& job,
                       const RenderedFrame& frame) {
    const FileLayout layout = outputLayout(job.output, frame.sourceLayout, options.format);
    PendingFile written = writeImage(job.output, frame.output, layout, colour);
    std::optional<PendingFile> comparison;
    if (job.beforeAfter)
        comparison.emplace(writeBeforeAfter(*job.beforeAfter, frame.comparison->first, frame.comparison->second));
    written.commit();
    if (comparison) comparison->commit();
    return samplesOutside(frame.output, layout);
}

/// Says once, at the end of a run, how many samples the output files clipped.
void reportClipped(std::size_t clipped, std::ostream& err) {
    if (clipped > 0)
        err << "tessaline-render: " << clipped
            << " output sample(s) lay beyond what the file's samples hold (integer samples 0 to 1, half floats "
               "65504) and were clipped; float EXR output keeps them\n";
}

ProgressStyle progressStyle(const Options& options, bool errIsTerminal) {
    if (options.quiet || !options.frames) return ProgressStyle::Quiet;
    return errIsTerminal ? ProgressStyle::Live : ProgressStyle::Lines;
}

int renderFrames(const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    const FrameJobs jobs(options);
    checkOutputNames(options, jobs);
    requireInputsKept(options, jobs);
    LoadedPlugin loaded(options, err);
    ofxhost::Host& host = loaded.host;
    if (options.vramBytes) requireOk(host.setAllocatedVram(*options.vramBytes, 0), "granting GPU memory");
    ofxhost::Instance& instance = host.createInstance();
    // The inputs are checked first: a run that cannot render exports nothing either.
    requireInputFrames(options);
    // With --skip-existing, the frames whose files are complete already are kept.
    std::vector<std::size_t> pending, kept;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        (options.skipExisting && frameComplete(options, jobs[i]) ? kept : pending).push_back(i);
    FrameSource source(options, pending.size());
    prepareLook(instance, loaded.dialogs, options, out, jobs[0].time);
    const ColourRoute colour = colourRoute(instance, options, jobs[0].input, err);
    takeAutoResolution(instance, options, inputHeight(options, jobs[0]), err);
    noteUnchangedPicture(instance, options, err);

    Progress progress(err, progressStyle(options, errIsTerminal), jobs.size());
    for (const std::size_t i : kept) progress.frameKept(jobs[i].frame, jobs[i].output.string());
    std::size_t clipped = 0;
    // Frame i+1 is read and frame i-1 written while frame i renders.
    runPipeline(
        pending.size(), [&](std::size_t i) { return source.read(jobs[pending[i]]); },
        [&](std::size_t i, LoadedImage input) {
            return renderFrame(instance, loaded.dialogs, options, colour, jobs[pending[i]], std::move(input),
                               i == 0 && !options.quiet ? &err : nullptr);
        },
        [&](std::size_t i, RenderedFrame frame) {
            const FrameJob job = jobs[pending[i]];
            clipped += writeFrame(options, colour.output, job, frame);
            progress.frameDone(job.frame, job.output.string());
        });
    progress.finish();
    reportClipped(clipped, err);

    if (const std::size_t violations = host.violations().size())
        err << "tessaline-render: the plug-in broke the OpenFX standard " << violations << " time(s) (see above)\n";
    return 0;
}

} // namespace

void keepFrameMemory() {
    // Threads other than the first each get an arena too small for a frame,
    // whose buffers then come from mmap and go back on every free.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

std::filesystem::path defaultBundle() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path().parent_path() / "Tessaline.ofx.bundle";
        if (std::filesystem::is_directory(beside)) return beside;
    }
    return "/usr/OFX/Plugins/Tessaline.ofx.bundle";
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    const auto usageFailure = [&](const UsageError& e) {
        err << "tessaline-render: " << e.what() << "\n(run tessaline-render --help for usage)\n";
        return 2;
    };
    Options options;
    try {
        options = parseCommandLine(arguments);
    } catch (const UsageError& e) {
        return usageFailure(e);
    }
    if (options.help) {
        out << usageText();
        return 0;
    }
    if (options.version) {
        out << versionText() << '\n';
        return 0;
    }
    for (const std::string& note : options.notes) err << "tessaline-render: " << note << '\n';
    try {
        if (options.listColorspaces) {
            colourConfig(options)->list(out);
            return 0;
        }
        if (options.info) return info(options, out, err);
        if (options.describe || options.listParams) return describe(options, out, err);
        return options.renders ? renderFrames(options, out, err, errIsTerminal) : lookOnly(options, out, err);
    } catch (const UsageError& e) {
        return usageFailure(e);
    } catch (const std::exception& e) {
        err << "tessaline-render: " << e.what() << '\n';
        return 1;
    }
}

} // namespace render
