#include "ImageFiles.h"

#include "common/Machine/MachineMemory.h"
#include <ofxhost/HostError.h>

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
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

std::string sizeText(const OIIO::ImageSpec& spec) {
    return std::to_string(spec.width) + " x " + std::to_string(spec.height);
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

/// Refuses, through `failed`, a file whose pixels held `copies` times as RGBA
/// float images need more memory than the machine can give: its header is all
/// that has been read, and nothing is allocated for it.
template <class Failure>
void requireMemoryFor(const OIIO::ImageSpec& spec, int copies, const Failure& failed) {
    const std::optional<std::size_t> image = ofxhost::imageBytes(spec.width, spec.height, 4 * sizeof(float));
    std::size_t need = 0;
    if (!image || __builtin_mul_overflow(*image, static_cast<std::size_t>(std::max(copies, 1)), &need))
        throw failed("its " + sizeText(spec) + " pixels need more memory than 64 bits can count");
    const std::uint64_t room = PAVO::allocatableMemory();
    if (need > room)
        throw failed("its " + sizeText(spec) + " pixels need " + megabytes(need) +
                     (copies > 1 ? " (" + std::to_string(copies) + " images of " + megabytes(*image) + ")" : "") +
                     ", more than the " + megabytes(room) + " this machine can give");
}

/// The bytes an image library writes, passed to a file descriptor with every
/// result checked. OpenImageIO's writers do not all look at what the system
/// reports (its PNG writer ignores a failed close), so a full disk would
/// otherwise leave a short file that looks written.
class CheckedFile final : public OIIO::Filesystem::IOProxy {
public:
    explicit CheckedFile(const std::filesystem::path& path)
        : IOProxy(path.string(), Write),
          // Read access too: TIFF writers may read back what they wrote.
          fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666)) {
        if (fd_ < 0) fail(errno);
    }
    ~CheckedFile() override {
        if (fd_ >= 0) ::close(fd_);
    }
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    const char* proxytype() const override { return "checked file"; }
    size_t write(const void* data, size_t size) override {
        const size_t written = pwrite(data, size, m_pos);
        m_pos += static_cast<int64_t>(written);
        return written;
    }
    size_t pwrite(const void* data, size_t size, int64_t offset) override {
        size_t done = 0;
        while (fd_ >= 0 && failure_.empty() && done < size) {
            const ssize_t put = ::pwrite(fd_, static_cast<const char*>(data) + done, size - done,
                                         static_cast<off_t>(offset + static_cast<int64_t>(done)));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                fail(put < 0 ? errno : ENOSPC);
                break;
            }
            done += static_cast<size_t>(put);
        }
        end_ = std::max(end_, offset + static_cast<int64_t>(done));
        return done;
    }
    size_t read(void* data, size_t size) override {
        const size_t got = pread(data, size, m_pos);
        m_pos += static_cast<int64_t>(got);
        return got;
    }
    size_t pread(void* data, size_t size, int64_t offset) override {
        const ssize_t got = fd_ >= 0 ? ::pread(fd_, data, size, static_cast<off_t>(offset)) : -1;
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
    size_t size() const override { return static_cast<size_t>(end_); }

    /// The first failure so far; empty while every byte has been written.
    const std::string& failure() const { return failure_; }

    /// Puts the file on the disk and closes it: "" when all of it is there,
    /// else why not (a delayed write error, or a file shorter than written).
    std::string finish() {
        struct stat written {};
        if (failure_.empty() && ::fsync(fd_) != 0) fail(errno);
        if (failure_.empty() && ::fstat(fd_, &written) == 0 && written.st_size != end_)
            failure_ =
                "the file holds " + std::to_string(written.st_size) + " of its " + std::to_string(end_) + " bytes";
        if (::close(fd_) != 0 && failure_.empty()) fail(errno);
        fd_ = -1;
        return failure_;
    }

private:
    void fail(int number) {
        if (failure_.empty()) failure_ = std::strerror(number);
    }

    int fd_;
    int64_t end_ = 0;
    std::string failure_;
};

/// Scanlines handed to the writer at a time: it converts each strip to the
/// file's samples on its own, so that no copy of the whole frame is made.
constexpr int kStripRows = 64;

/// Writes the image's rows strip by strip, top row first at `firstRow`.
bool writeStrips(OIIO::ImageOutput& output, const OIIO::ImageSpec& spec, OIIO::TypeDesc dataType, const void* firstRow,
                 OIIO::stride_t pixelStride, OIIO::stride_t rowStride) {
    const auto* top = static_cast<const std::byte*>(firstRow);
    for (int y = 0; y < spec.height; y += kStripRows)
        if (!output.write_scanlines(y, std::min(y + kStripRows, spec.height), 0, dataType, top + y * rowStride,
                                    pixelStride, rowStride))
            return false;
    return true;
}

/// Writes pixels given top row first with the given pixel and row strides (a negative row stride flips).
PendingFile writePixels(const std::filesystem::path& path, const OIIO::ImageSpec& spec, OIIO::TypeDesc dataType,
                        const void* firstRow, OIIO::stride_t pixelStride, OIIO::stride_t rowStride) {
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (error) throw HostError("cannot write " + path.string() + ": cannot make its folder: " + error.message());
    PendingFile pending(path);
    const auto failed = [&](const std::string& why) { return HostError("cannot write " + path.string() + ": " + why); };
    // The file outlives the writer, which may still write while it is destroyed.
    CheckedFile file(pending.temporary());
    if (!file.failure().empty()) throw failed(file.failure());
    auto output = OIIO::ImageOutput::create(path.string());
    if (!output) throw failed(OIIO::geterror());
    // Opened under the target's name, which reaches the file only where a format
    // records it (DPX headers): the same frame gives the same bytes in every run.
    const bool written = output->set_ioproxy(&file) && output->open(path.string(), spec) &&
                         writeStrips(*output, spec, dataType, firstRow, pixelStride, rowStride) && output->close();
    // What the system said is clearer than the library's account of it.
    if (!written) throw failed(file.failure().empty() ? output->geterror() : file.failure());
    if (const std::string failure = file.finish(); !failure.empty()) throw failed(failure);
    return pending;
}

HostError readFailure(const std::filesystem::path& path, const std::string& why) {
    return HostError("cannot read " + path.string() + ": " + why);
}

/// The file opened for reading, its header checked to hold an image we render.
std::unique_ptr<OIIO::ImageInput> openImage(const std::filesystem::path& path) {
    OIIO::ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = OIIO::ImageInput::open(path.string(), &config);
    if (!input) throw readFailure(path, OIIO::geterror());
    const OIIO::ImageSpec& spec = input->spec();
    if (spec.depth > 1 || spec.deep) throw readFailure(path, "volume and deep images are not supported");
    return input;
}

} // namespace

const char* sampleTypeName(SampleType type) {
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

ImageHeader readHeader(const std::filesystem::path& path) {
    const std::unique_ptr<OIIO::ImageInput> input = openImage(path);
    const OIIO::ImageSpec& spec = input->spec();
    return {spec.width, spec.height, layoutOf(spec, std::min(spec.nchannels, 4))};
}

LoadedImage readImage(const std::filesystem::path& path, int copies) {
    const std::unique_ptr<OIIO::ImageInput> input = openImage(path);
    const auto failed = [&](const std::string& why) { return readFailure(path, why); };
    const OIIO::ImageSpec& spec = input->spec();
    requireMemoryFor(spec, copies, failed);
    const int channels = std::min(spec.nchannels, 4);
    std::optional<ImageBuffer> read;
    try {
        read.emplace(spec.width, spec.height);
        ImageBuffer& image = *read;
        // Straight into the RGBA buffer: the file's channels at the front of each
        // pixel, its top row into OpenFX's last row.
        const auto rowBytes = static_cast<OIIO::stride_t>(image.rowBytes());
        if (!input->read_image(0, 0, 0, channels, OIIO::TypeDesc::FLOAT, image.pixel(0, spec.height - 1),
                               4 * sizeof(float), -rowBytes))
            throw failed(input->geterror());
    } catch (const std::bad_alloc&) {
        throw failed("there is not enough memory for its " + sizeText(spec) + " pixels");
    }
    ImageBuffer image = std::move(*read);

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
        return UsageError("cannot write " + path.string() + " as " + sampleTypeName(*requested) + ": " + holds);
    };
    FileLayout layout;
    layout.channels = source.channels == 2 || source.channels == 4 ? 4 : 3;
    if (extension == ".exr") {
        if (integerRequested) throw refuse("EXR files hold half or float samples");
        layout.type = wanted == SampleType::Half ? SampleType::Half : SampleType::Float;
    } else if (extension == ".tif" || extension == ".tiff") {
        // The image library writes half samples into a TIFF file as float.
        if (requested == SampleType::Half)
            throw refuse("TIFF files are written with 8 or 16-bit integer or float samples (the image library writes "
                         "no half TIFF); --format float keeps the precision, .exr holds half");
        layout.type = wanted == SampleType::Half ? SampleType::Float : wanted;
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

std::size_t samplesOutside(const ImageBuffer& image, const FileLayout& layout) {
    if (layout.type == SampleType::Float) return 0;
    const bool integer = layout.type != SampleType::Half;
    constexpr float kLargestHalf = 65504.0f;
    std::size_t outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const float* pixel = image.pixel(x, y);
            for (int c = 0; c < layout.channels; ++c) {
                const float v = pixel[c];
                outside += integer ? !(v >= 0.0f && v <= 1.0f) : !(std::abs(v) <= kLargestHalf);
            }
        }
    return outside;
}

namespace {
/// States `colour` in the header of a file of type `extension`.
void stateColour(OIIO::ImageSpec& spec, const std::string& extension, const ColourTag& colour) {
    if (colour.name.empty()) return;
    spec.attribute("oiio:ColorSpace", colour.name);
    if (extension == ".exr") {
        spec.attribute("colorInteropID", colour.name);
        if (colour.chromaticities)
            spec.attribute("chromaticities", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 8), colour.chromaticities->data());
    } else if (extension == ".dpx" || extension == ".tif" || extension == ".tiff") {
        spec.attribute("ImageDescription", colour.name);
    }
    if (extension == ".dpx" && !colour.dpxTransfer.empty()) spec.attribute("dpx:Transfer", colour.dpxTransfer);
    if (extension == ".dpx" && !colour.dpxColorimetric.empty())
        spec.attribute("dpx:Colorimetric", colour.dpxColorimetric);
}
} // namespace

PendingFile writeImage(const std::filesystem::path& path, const ImageBuffer& image, const FileLayout& layout,
                       const ColourTag& colour) {
    if (image.format() != ofxhost::PixelFormat{}) throw HostError("only RGBA float images can be written");
    OIIO::ImageSpec spec(image.width(), image.height(), layout.channels, typeDesc(layout.type));
    stateColour(spec, lowerExtension(path), colour);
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
    const int height = std::max(before.height(), after.height());
    int width = 0;
    std::optional<std::size_t> bytes;
    if (__builtin_add_overflow(before.width(), after.width(), &width) ||
        !(bytes = ofxhost::imageBytes(width, height, 3)))
        throw HostError("cannot write " + path.string() + ": two pictures of this size do not fit side by side");
    std::vector<std::uint8_t> pixels(*bytes, 0);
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
    OIIO::ImageSpec spec(width, height, 3, OIIO::TypeDesc::UINT8);
    spec.attribute("oiio:ColorSpace", "sRGB");
    return writePixels(path, spec, OIIO::TypeDesc::UINT8, pixels.data(), 3, static_cast<OIIO::stride_t>(width) * 3);
}

} // namespace render
