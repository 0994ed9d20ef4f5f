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

std::string lowerExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

/// A name in the target's folder that no other process uses, with the target's extension.
std::filesystem::path temporaryBeside(const std::filesystem::path& target)
{
    std::string name = ".";
    name += target.stem().string();
    name += ".tmp-" + std::to_string(getpid());
    name += target.extension().string();
    return target.parent_path() / name;
}

/// Output data type of a file format, with the attributes it needs.
OIIO::ImageSpec specFor(const std::filesystem::path& path, int width, int height, int channels)
{
    const std::string extension = lowerExtension(path);
    OIIO::TypeDesc type;
    if (extension == ".exr" || extension == ".tif" || extension == ".tiff")
        type = OIIO::TypeDesc::FLOAT;
    else if (extension == ".dpx")
        type = OIIO::TypeDesc::UINT16;
    else if (extension == ".png")
        type = OIIO::TypeDesc::UINT16;
    else
        throw HostError("cannot write " + path.string() + ": use .exr, .dpx, .tif, .tiff or .png");
    OIIO::ImageSpec spec(width, height, channels, type);
    if (extension == ".dpx")
        spec.attribute("oiio:BitsPerSample", 10);
    spec.attribute("oiio:UnassociatedAlpha", 1);
    return spec;
}

/// Writes pixels given top row first with the given row stride (negative to flip).
PendingFile writePixels(const std::filesystem::path& path, const OIIO::ImageSpec& spec, OIIO::TypeDesc dataType,
                        const void* firstRow, OIIO::stride_t rowStride)
{
    const std::filesystem::path temporary = temporaryBeside(path);
    PendingFile pending(temporary, path);
    auto output = OIIO::ImageOutput::create(temporary.string());
    if (!output)
        throw HostError("cannot write " + path.string() + ": " + OIIO::geterror());
    const bool written = output->open(temporary.string(), spec) &&
                         output->write_image(dataType, firstRow, OIIO::AutoStride, rowStride) && output->close();
    if (!written)
        throw HostError("cannot write " + path.string() + ": " + output->geterror());
    return pending;
}

} // namespace

ImageBuffer readImage(const std::filesystem::path& path)
{
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::open(path.string(), &config);
    if (!input)
        throw HostError("cannot read " + path.string() + ": " + OIIO::geterror());
    const OIIO::ImageSpec& spec = input->spec();
    const int channels = std::min(spec.nchannels, 4);
    std::vector<float> pixels(static_cast<std::size_t>(spec.width) * spec.height * channels);
    if (!input->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, pixels.data()))
        throw HostError("cannot read " + path.string() + ": " + input->geterror());

    ImageBuffer image(spec.width, spec.height);
    const bool hasAlpha = channels == 2 || channels == 4;
    const int colours = hasAlpha ? channels - 1 : channels;
    for (int row = 0; row < spec.height; ++row) {
        for (int x = 0; x < spec.width; ++x) {
            const float* in = &pixels[(static_cast<std::size_t>(row) * spec.width + x) * channels];
            float* out = image.pixel(x, spec.height - 1 - row);
            for (int c = 0; c < 3; ++c)
                out[c] = in[colours == 1 ? 0 : c];
            out[3] = hasAlpha ? in[channels - 1] : 1.0f;
        }
    }
    return image;
}

PendingFile::PendingFile(std::filesystem::path temporary, std::filesystem::path target)
    : temporary_(std::move(temporary)), target_(std::move(target))
{
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : temporary_(std::move(other.temporary_)), target_(std::move(other.target_))
{
    other.temporary_.clear();
}

PendingFile::~PendingFile()
{
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

void PendingFile::commit()
{
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error)
        throw HostError("cannot write " + target_.string() + ": " + error.message());
    temporary_.clear();
}

PendingFile writeImage(const std::filesystem::path& path, const ImageBuffer& image)
{
    if (image.format() != ofxhost::PixelFormat{})
        throw HostError("only RGBA float images can be written");
    const OIIO::ImageSpec spec = specFor(path, image.width(), image.height(), 4);
    const auto rowBytes = static_cast<OIIO::stride_t>(image.rowBytes());
    return writePixels(path, spec, OIIO::TypeDesc::FLOAT, image.pixel(0, image.height() - 1), -rowBytes);
}

PendingFile writeBeforeAfter(const std::filesystem::path& path, const ImageBuffer& before, const ImageBuffer& after)
{
    if (lowerExtension(path) != ".png")
        throw HostError("the before/after image is a PNG: " + path.string());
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
    return writePixels(path, spec, OIIO::TypeDesc::UINT8, pixels.data(), static_cast<OIIO::stride_t>(width) * 3);
}

} // namespace render
