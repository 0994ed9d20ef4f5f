#pragma once

#include "CommandLine.h"
#include "PendingFiles.h"

#include <ofxhost/ImageBuffer.h>

#include <array>
#include <filesystem>
#include <optional>

namespace render {

/// How an image file stores its pixels.
struct FileLayout {
    /// 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA.
    int channels = 4;
    SampleType type = SampleType::Float;
    /// Significant bits of integer samples (10 in a 10-bit DPX file).
    int bits = 32;
    bool operator==(const FileLayout&) const = default;
};

/// The name of a sample type as --format and --info write it: uint8, uint16, half or float.
const char* sampleTypeName(SampleType type);

/// What an image file's header says of its pixels.
struct ImageHeader {
    int width = 0;
    int height = 0;
    FileLayout layout;
};

/// Reads the header of an image file, none of its pixels. Throws
/// ofxhost::HostError naming the file, as readImage does, when the file cannot
/// be read or holds no image tessaline-render renders.
ImageHeader readHeader(const std::filesystem::path& path);

/// An image read from a file, with the file's layout.
struct LoadedImage {
    ofxhost::ImageBuffer image;
    FileLayout layout;
};

/// Reads an image file into an RGBA float image in OpenFX row order (bottom
/// row first). Grey becomes R = G = B; images without alpha get alpha 1.
/// Before any pixel is allocated, a file whose size, held `copies` times as
/// such an image, needs more memory than the machine can give is refused,
/// naming its size and what it would need. Throws ofxhost::HostError naming
/// the file when it cannot be read.
LoadedImage readImage(const std::filesystem::path& path, int copies = 1);

/// The layout in which `path` gets written: RGB when the source has no alpha,
/// RGBA when it has; the requested sample type, else the source's as near as the
/// file type allows (EXR half or float, PNG 8 or 16 bit, DPX 8, 10, 12 or 16 bit
/// with float sources as 10 bit, TIFF any). Throws UsageError for an extension
/// other than .exr, .dpx, .tif, .tiff and .png, or a type the file type cannot hold.
FileLayout outputLayout(const std::filesystem::path& path, const FileLayout& source,
                        std::optional<SampleType> requested);

/// Throws UsageError unless `path` names a PNG file.
void requirePngName(const std::filesystem::path& path);

/// What a written file states about its pixels' colour, so that a second pass
/// reads it as the first did.
struct ColourTag {
    /// The colour-space name; empty: the file states nothing.
    std::string name;
    /// The primaries and white (x, y of red, green, blue, white): EXR files state them.
    std::optional<std::array<float, 8>> chromaticities;
    /// A DPX file's transfer and colorimetric characteristics (OpenImageIO's
    /// names); empty: DPX has no code for them.
    std::string dpxTransfer;
    std::string dpxColorimetric;
};

/// How many samples of an RGBA float image a file of `layout` cannot hold as
/// they are: outside 0 to 1 (NaN among them) for integer samples, beyond the
/// largest half for half samples, none for float.
std::size_t samplesOutside(const ofxhost::ImageBuffer& image, const FileLayout& layout);

/// Writes an RGBA float image (OpenFX row order) in `layout` to a temporary file
/// beside `path`, making the folder when it is missing; EXR files are PIZ
/// compressed. The file states `colour`: its name in every file type (an EXR
/// file's "colorInteropID" and chromaticities, the image description of DPX
/// and TIFF files, with a DPX file's transfer and colorimetric codes, OpenImageIO's
/// colour space in PNG files). Every byte is checked on its way to the disk,
/// through the final flush and close. Throws ofxhost::HostError naming the
/// file when that fails; the temporary is then gone.
PendingFile writeImage(const std::filesystem::path& path, const ofxhost::ImageBuffer& image, const FileLayout& layout,
                       const ColourTag& colour = {});

/// Writes an 8-bit RGB PNG with `before` on the left and `after` on the right
/// (values clamped to 0..1, stated as sRGB: the pictures are display values) to
/// a temporary file beside `path`; UsageError unless `path` names a PNG,
/// ofxhost::HostError when writing fails.
PendingFile writeBeforeAfter(const std::filesystem::path& path, const ofxhost::ImageBuffer& before,
                             const ofxhost::ImageBuffer& after);

} // namespace render
