#include "FileEncoding.h"

#include <modules/colorManagement/Encodings.h>

#include <OpenImageIO/imageio.h>

#include <cctype>
#include <cmath>
#include <strings.h>

namespace render {

namespace {

using PAVO::kEncodings;

/// The entry the file's colour-space metadata names (any case); null when none does.
const PAVO::EncodingEntry* namedEncoding(const std::string& colorSpace) {
    for (const PAVO::EncodingEntry& e : kEncodings)
        if (*e.fileColorSpace && strcasecmp(colorSpace.c_str(), e.fileColorSpace) == 0) return &e;
    return nullptr;
}

/// Whether chromaticities (red, green, blue, white as x, y) are `expected`.
bool primariesAre(const float* xy, const PAVO::color_matrix::Primaries& expected) {
    const PAVO::color_matrix::Chromaticity points[] = {expected.red, expected.green, expected.blue, expected.white};
    for (int i = 0; i < 4; ++i)
        if (!(std::abs(xy[2 * i] - points[i].x) < 1e-4 && std::abs(xy[2 * i + 1] - points[i].y) < 1e-4)) return false;
    return true;
}

/// Linear light: the linear entry whose primaries an EXR header's
/// chromaticities name, or the entry files call "linear" without them.
FileEncoding linearEncoding(const OIIO::ImageSpec& spec) {
    const OIIO::ParamValue* chromaticities =
        spec.find_attribute("chromaticities", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 8));
    if (!chromaticities) return {namedEncoding("linear")->label, "linear light"};
    const auto* xy = static_cast<const float*>(chromaticities->data());
    std::string known;
    for (const PAVO::EncodingEntry& e : kEncodings) {
        const PAVO::GamutPrimaries* gamut = PAVO::primariesOf(e.gamut);
        if (e.transfer != PAVO::Transfer::Linear || !gamut) continue;
        if (primariesAre(xy, gamut->primaries))
            return {e.label, std::string("linear light in ") + gamut->name + " primaries"};
        known += (known.empty() ? "" : " and ") + std::string(gamut->name);
    }
    return {"", "linear light in primaries other than " + known};
}

} // namespace

std::optional<FileEncoding> statedEncoding(const std::filesystem::path& path) {
    auto input = OIIO::ImageInput::open(path.string());
    if (!input) {
        OIIO::geterror(); // reading the image reports it
        return std::nullopt;
    }
    const OIIO::ImageSpec& spec = input->spec();
    const std::string colorSpace = spec.get_string_attribute("oiio:ColorSpace");
    if (strcasecmp(colorSpace.c_str(), "linear") == 0) return linearEncoding(spec);
    if (const PAVO::EncodingEntry* named = namedEncoding(colorSpace))
        return FileEncoding{named->label, "colour space " + colorSpace};
    std::string format = input->format_name();
    if (colorSpace.empty() && spec.format == OIIO::TypeDesc::UINT8 &&
        (format == "png" || format == "jpeg" || format == "tiff")) {
        for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return FileEncoding{namedEncoding("sRGB")->label, "an 8-bit " + format + " file without a colour space"};
    }
    return std::nullopt;
}

} // namespace render
