#include "ImageFiles.h"

#include <ofxhost/HostError.h>

#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

namespace render {

using ofxhost::HostError;
using ofxhost::ImageBuffer;

namespace {

std::string lowerExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

/// A name in the target's folder that no other process uses, with the target's extension.
std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    std::string name = ".";
    name += target.stem().string();
    name += ".tmp-" + std::to_string(getpid());
    name += target.extension().string();
    return target.parent_path() / name;
}

OIIO::TypeDesc typeDesc(SampleType type) {
    switch (type) {
    case SampleType::Uint8:
        return OIIO::TypeDesc::UINT8;
    case SampleType::Uint16:
        return OIIO::TypeDesc::UINT16;
    case SampleType::Half:
        return OIIO::TypeDesc::HALF;
    case SampleType::Float:
        break;
    }
    return OIIO::TypeDesc::FLOAT;
}

const char* typeName(SampleType type) {
    switch (type) {
    case SampleType::Uint8:
        return "uint8";
    case SampleType::Uint16:
        return "uint16";
    case SampleType::Half:
        return "half";
    case SampleType::Float:
        break;
    }
    return "float";
}

int bitsOf(SampleType type) {
    switch (type) {
    case SampleType::Uint8:
        return 8;
    case SampleType::Uint16:
    case SampleType::Half:
        return 16;
    case SampleType::Float:
        break;
    }
    return 32;
}

/// The layout of a file as read: other integer types count as 16 bit, other float types as float.
FileLayout layoutOf(const OIIO::ImageSpec& spec, int channels) {
    FileLayout layout;
    layout.channels = channels;
    const OIIO::TypeDesc format = spec.format;
    if (format == OIIO::TypeDesc::UINT8)
        layout.type = SampleType::Uint8;
    else if (format == OIIO::TypeDesc::HALF)
        layout.type = SampleType::Half;
    else if (format.is_floating_point())
        layout.type = SampleType::Float;
    else
        layout.type = SampleType::Uint16;
    layout.bits = std::min(spec.get_int_attribute("oiio:BitsPerSample", bitsOf(layout.type)), bitsOf(layout.type));
    return layout;
}

/// Writes pixels given top row first with the given pixel and row strides (a negative row stride flips).
PendingFile writePixels(const std::filesystem::path& path, const OIIO::ImageSpec& spec, OIIO::TypeDesc dataType,
                        const void* firstRow, OIIO::stride_t pixelStride, OIIO::stride_t rowStride) {
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (error) throw HostError("cannot write " + path.string() + ": cannot make its folder: " + error.message());
    const std::filesystem::path temporary = temporaryBeside(path);
    PendingFile pending(temporary, path);
    auto output = OIIO::ImageOutput::create(temporary.string());
    if (!output) throw HostError("cannot write " + path.string() + ": " + OIIO::geterror());
    const bool written = output->open(temporary.string(), spec) &&
                         output->write_image(dataType, firstRow, pixelStride, rowStride) && output->close();
    if (!written) throw HostError("cannot write " + path.string() + ": " + output->geterror());
    return pending;
}

} // namespace

LoadedImage readImage(const std::filesystem::path& path) {
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::open(path.string(), &config);
    if (!input) throw HostError("cannot read " + path.string() + ": " + OIIO::geterror());
    const OIIO::ImageSpec& spec = input->spec();
    const int channels = std::min(spec.nchannels, 4);
    ImageBuffer image(spec.width, spec.height);
    // Straight into the RGBA buffer: the file's channels at the front of each
    // pixel, its top row into OpenFX's last row.
    const auto rowBytes = static_cast<OIIO::stride_t>(image.rowBytes());
    if (!input->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, image.pixel(0, spec.height - 1), 4 * sizeof(float),
                           -rowBytes))
        throw HostError("cannot read " + path.string() + ": " + input->geterror());

    auto* pixels = reinterpret_cast<float*>(image.data());
    const std::size_t count = static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(spec.height);
    for (float* p = pixels; channels < 4 && p != pixels + 4 * count; p += 4) {
        switch (channels) {
        case 1: // grey
            p[1] = p[2] = p[0];
            p[3] = 1.0f;
            break;
        case 2: // grey and alpha
            p[3] = p[1];
            p[1] = p[2] = p[0];
            break;
        case 3:
            p[3] = 1.0f;
            break;
        default:
            break;
        }
    }
    return {std::move(image), layoutOf(spec, channels)};
}

FileLayout outputLayout(const std::filesystem::path& path, const FileLayout& source,
                        std::optional<SampleType> requested) {
    const std::string extension = lowerExtension(path);
    const SampleType wanted = requested.value_or(source.type);
    const bool integerRequested = requested == SampleType::Uint8 || requested == SampleType::Uint16;
    const auto refuse = [&](const std::string& holds) {
        return UsageError("cannot write " + path.string() + " as " + typeName(*requested) + ": " + holds);
    };
    FileLayout layout;
    layout.channels = source.channels == 2 || source.channels == 4 ? 4 : 3;
    if (extension == ".exr") {
        if (integerRequested) throw refuse("EXR files hold half or float samples");
        layout.type = wanted == SampleType::Half ? SampleType::Half : SampleType::Float;
    } else if (extension == ".tif" || extension == ".tiff") {
        layout.type = wanted;
    } else if (extension == ".png" || extension == ".dpx") {
        if (requested && !integerRequested)
            throw refuse(extension == ".png" ? "PNG files hold 8 or 16-bit integer samples"
                                             : "DPX files hold 8, 10, 12 or 16-bit integer samples");
        layout.type = wanted == SampleType::Uint8 ? SampleType::Uint8 : SampleType::Uint16;
    } else {
        throw UsageError("cannot write " + path.string() + ": use .exr, .dpx, .tif, .tiff or .png");
    }
    layout.bits = bitsOf(layout.type);
    // DPX keeps the source's 10 or 12 bits; film-style float sources get the usual 10.
    if (extension == ".dpx" && !requested && layout.type == SampleType::Uint16)
        layout.bits = source.type == SampleType::Uint16 ? source.bits : 10;
    return layout;
}

void requirePngName(const std::filesystem::path& path) {
    if (lowerExtension(path) != ".png") throw UsageError("the before/after picture is a PNG, not " + path.string());
}

PendingFile::PendingFile(std::filesystem::path temporary, std::filesystem::path target)
    : temporary_(std::move(temporary)), target_(std::move(target)) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : temporary_(std::move(other.temporary_)), target_(std::move(other.target_)) {
    other.temporary_.clear();
}

PendingFile::~PendingFile() {
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

void PendingFile::commit() {
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) throw HostError("cannot write " + target_.string() + ": " + error.message());
    temporary_.clear();
}

PendingFile writeImage(const std::filesystem::path& path, const ImageBuffer& image, const FileLayout& layout) {
    if (image.format() != ofxhost::PixelFormat{}) throw HostError("only RGBA float images can be written");
    OIIO::ImageSpec spec(image.width(), image.height(), layout.channels, typeDesc(layout.type));
    if (layout.bits != bitsOf(layout.type)) spec.attribute("oiio:BitsPerSample", layout.bits);
    spec.attribute("oiio:UnassociatedAlpha", 1);
    // No time of writing (OpenImageIO stamps EXR and TIFF files with it unless
    // told otherwise): a frame rendered again, say in another chunk of a
    // sequence, gives the same bytes.
    spec.attribute("DateTime", "");
    // PIZ: lossless and made for grainy pictures, which it writes about twice
    // as fast as ZIP, into smaller files.
    if (lowerExtension(path) == ".exr") spec.attribute("compression", "piz");
    const auto rowBytes = static_cast<OIIO::stride_t>(image.rowBytes());
    // RGB files take the first three of each pixel's four floats.
    return writePixels(path, spec, OIIO::TypeDesc::FLOAT, image.pixel(0, image.height() - 1), 4 * sizeof(float),
                       -rowBytes);
}

PendingFile writeBeforeAfter(const std::filesystem::path& path, const ImageBuffer& before, const ImageBuffer& after) {
    requirePngName(path);
    const int width = before.width() + after.width();
    const int height = std::max(before.height(), after.height());
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3, 0);
    const auto paste = [&](const ImageBuffer& image, int left) {
        for (int row = 0; row < image.height(); ++row) {
            for (int x = 0; x < image.width(); ++x) {
                const float* in = image.pixel(x, image.height() - 1 - row);
                std::uint8_t* out = &pixels[(static_cast<std::size_t>(row) * width + left + x) * 3];
                for (int c = 0; c < 3; ++c) {
                    const float clamped = in[c] > 0.0f ? std::min(in[c], 1.0f) : 0.0f; // NaN → 0
                    out[c] = static_cast<std::uint8_t>(std::lround(clamped * 255.0f));
                }
            }
        }
    };
    paste(before, 0);
    paste(after, before.width());
    const OIIO::ImageSpec spec(width, height, 3, OIIO::TypeDesc::UINT8);
    return writePixels(path, spec, OIIO::TypeDesc::UINT8, pixels.data(), 3, static_cast<OIIO::stride_t>(width) * 3);
}

} // namespace render
