#pragma once

#include <ofxhost/ImageBuffer.h>

#include <filesystem>

namespace render {

/// Reads an image file into an RGBA float image in OpenFX row order (bottom
/// row first). Grey becomes R = G = B; images without alpha get alpha 1.
/// Throws ofxhost::HostError when the file cannot be read.
ofxhost::ImageBuffer readImage(const std::filesystem::path& path);

/// A file written under a temporary name in its target folder; commit() gives
/// it its name, destruction without commit removes it.
class PendingFile {
public:
    PendingFile(std::filesystem::path temporary, std::filesystem::path target);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    ~PendingFile();

    /// Renames the file to its target; throws ofxhost::HostError on failure.
    void commit();

private:
    std::filesystem::path temporary_;
    std::filesystem::path target_;
};

/// Writes an RGBA float image (OpenFX row order) to a temporary file beside
/// `path`: EXR and TIFF as float, DPX as 10 bit, PNG as 16 bit. Throws
/// ofxhost::HostError for other extensions or a failed write.
PendingFile writeImage(const std::filesystem::path& path, const ofxhost::ImageBuffer& image);

/// Writes an 8-bit RGB PNG with `before` on the left and `after` on the right
/// (values clamped to 0..1) to a temporary file beside `path`.
PendingFile writeBeforeAfter(const std::filesystem::path& path, const ofxhost::ImageBuffer& before,
                             const ofxhost::ImageBuffer& after);

} // namespace render
