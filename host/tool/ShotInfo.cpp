#include "ShotInfo.h"

#include <ofxhost/HostError.h>
#include <ofxhost/Json.h>

#include <cmath>

namespace render {

namespace {

constexpr std::uint64_t kMiB = 1u << 20;

/// The frames between the first and the last found that have no file.
std::vector<int> gapsBetween(const std::vector<int>& found) {
    std::vector<int> gaps;
    for (std::size_t i = 1; i < found.size(); ++i)
        for (long long frame = found[i - 1] + 1LL; frame < found[i]; ++frame) gaps.push_back(static_cast<int>(frame));
    return gaps;
}

std::vector<int> everyFrame(const FrameRange& range) {
    std::vector<int> frames;
    for (std::size_t i = 0; i < range.count(); ++i) frames.push_back(range.at(i));
    return frames;
}

/// Whether a render of the shot's frames could write `options.output`: its
/// file type, and a frame number exactly when there are frames to number.
OutputInfo outputInfo(const Options& options, const std::optional<FrameRange>& range) {
    OutputInfo output{options.output, false, ""};
    Options render;
    render.output = options.output;
    render.frames = range;
    try {
        output.numbered = FramePattern::find(options.output).has_value();
        requireFramePatterns(render);
        outputLayout(options.output, FileLayout{}, std::nullopt);
    } catch (const UsageError& e) {
        output.problem = e.what();
    }
    return output;
}

std::string mebibytes(double bytes) {
    return std::to_string(static_cast<std::uint64_t>(std::ceil(bytes / kMiB))) + " MiB";
}

std::string imageText(const ShotInfo& info) {
    if (!info.unreadable.empty()) return info.unreadable;
    if (!info.image) return "none: no frame of it was found";
    const ImageHeader& image = *info.image;
    return *info.file + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", " +
           std::to_string(image.layout.channels) + " channel(s), " + sampleTypeName(image.layout.type) + " (" +
           std::to_string(image.layout.bits) + " bits)";
}

void writeRuns(ofxhost::JsonWriter& json, const std::vector<int>& frames) {
    json.beginArray();
    for (const FrameRun& run : frameRuns(frames)) {
        json.beginArray();
        json.value(run.first);
        json.value(run.last);
        json.endArray();
    }
    json.endArray();
}

const char* sourceName(EncodingSource source) {
    switch (source) {
    case EncodingSource::CommandLine:
        return "set";
    case EncodingSource::File:
        return "file";
    case EncodingSource::Parameter:
        break;
    }
    return "parameter";
}

} // namespace

ShotInfo inspectShot(const Options& options) {
    ShotInfo info;
    info.input = options.input;
    info.numbered = !options.chart && FramePattern::find(options.input).has_value();
    if (options.frames) {
        info.range = options.frames;
        info.frames = options.chart ? FrameFiles{everyFrame(*options.frames), {}}
                                    : findFrameFiles(options.input, *options.frames);
    } else if (info.numbered) {
        info.frames.found = framesInFolder(options.input);
        if (!info.frames.found.empty()) {
            info.range = FrameRange{info.frames.found.front(), info.frames.found.back(), 1};
            info.frames.missing = gapsBetween(info.frames.found);
        }
    }
    if (options.chart) {
        info.file = options.input;
        info.image = ImageHeader{options.chart->width, options.chart->height, FileLayout{}};
    } else {
        if (!info.numbered)
            info.file = options.input;
        else if (!info.frames.found.empty())
            info.file = FramePattern::find(options.input)->path(info.frames.found.front());
        try {
            if (info.file) info.image = readHeader(*info.file);
        } catch (const ofxhost::HostError& e) {
            info.unreadable = e.what();
        }
    }
    if (!options.output.empty()) info.output = outputInfo(options, info.range);
    return info;
}

std::uint64_t renderMemoryBytes(int width, int height) {
    constexpr std::uint64_t kBaseBytes = 256 * kMiB;
    constexpr std::uint64_t kBytesPerPixel = 320;
    return kBaseBytes + kBytesPerPixel * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

std::vector<std::string> shotProblems(const ShotInfo& info) {
    std::vector<std::string> problems;
    if (info.numbered && !info.range) problems.push_back("no frame of " + info.input + " is in its folder");
    if (info.numbered && !info.frames.missing.empty())
        problems.push_back(missingFramesProblem(info.input, info.frames.missing));
    if (!info.unreadable.empty()) problems.push_back(info.unreadable);
    if (info.output && !info.output->problem.empty()) problems.push_back(info.output->problem);
    return problems;
}

void writeShotInfo(std::ostream& out, const ShotInfo& info) {
    const auto line = [&](const char* label, const std::string& text) {
        out << label << std::string(15 - std::string(label).size(), ' ') << text << '\n';
    };
    line("input", info.input);
    if (info.range) {
        const auto count = [](const std::vector<int>& frames, const char* what) {
            return std::to_string(frames.size()) + " " + what + (frames.empty() ? "" : " (" + frameList(frames) + ")");
        };
        line("frames", info.range->text() + ": " + count(info.frames.found, "found") + ", " +
                           count(info.frames.missing, "missing"));
    }
    line("image", imageText(info));
    if (info.encoding) line("encoding", "\"" + info.encoding->label + "\": " + encodingReason(*info.encoding));
    if (info.image && info.effectMemory)
        line("effect memory", mebibytes(info.effectMemory->required) +
                                  ": the effect's own estimate for a frame of this size, which hosts plan GPU "
                                  "memory with");
    if (info.image)
        line("render memory", mebibytes(static_cast<double>(renderMemoryBytes(info.image->width, info.image->height))) +
                                  ": what a tessaline-render run needs for frames of this size");
    if (info.output)
        line("output", info.output->file + ": " +
                           (info.output->problem.empty() ? "a render can write it" : info.output->problem));
}

void writeShotInfoJson(std::ostream& out, const ShotInfo& info) {
    ofxhost::JsonWriter json(out);
    json.beginObject();
    json.key("input");
    json.value(info.input);
    json.key("numbered");
    json.value(info.numbered);
    json.key("frames");
    if (info.range || info.numbered) {
        json.beginObject();
        json.key("range");
        if (info.range)
            json.value(info.range->text());
        else
            json.null();
        json.key("found");
        writeRuns(json, info.frames.found);
        json.key("missing");
        writeRuns(json, info.frames.missing);
        json.endObject();
    } else {
        json.null();
    }
    json.key("image");
    if (info.file) {
        json.beginObject();
        json.key("file");
        json.value(*info.file);
        if (info.image) {
            json.key("width");
            json.value(info.image->width);
            json.key("height");
            json.value(info.image->height);
            json.key("channels");
            json.value(info.image->layout.channels);
            json.key("samples");
            json.value(sampleTypeName(info.image->layout.type));
            json.key("bits");
            json.value(info.image->layout.bits);
        } else {
            json.key("error");
            json.value(info.unreadable);
        }
        json.endObject();
    } else {
        json.null();
    }
    json.key("encoding");
    if (info.encoding) {
        json.beginObject();
        json.key("label");
        json.value(info.encoding->label);
        json.key("source");
        json.value(sourceName(info.encoding->source));
        json.key("reason");
        json.value(encodingReason(*info.encoding));
        json.endObject();
    } else {
        json.null();
    }
    json.key("memory");
    if (info.image && info.effectMemory) {
        json.beginObject();
        json.key("effect");
        json.beginObject();
        json.key("required");
        json.value(info.effectMemory->required);
        json.key("wished");
        json.value(info.effectMemory->wished);
        json.endObject();
        json.key("render");
        json.value(renderMemoryBytes(info.image->width, info.image->height));
        json.endObject();
    } else {
        json.null();
    }
    if (info.output) {
        json.key("output");
        json.beginObject();
        json.key("file");
        json.value(info.output->file);
        json.key("numbered");
        json.value(info.output->numbered);
        json.key("problem");
        if (info.output->problem.empty())
            json.null();
        else
            json.value(info.output->problem);
        json.endObject();
    }
    json.endObject();
}

} // namespace render
