#include "FileEncoding.h"

#include <modules/colorManagement/Encodings.h>

#include <OpenImageIO/imageio.h>

#include <cctype>
#include <cmath>
#include <strings.h>

namespace render {

namespace {

using PAVO::kEncodings;
namespace matrix = PAVO::color_matrix;

/// The names a file's header states, most specific first.
std::vector<std::string> namesIn(const OIIO::ImageSpec& spec) {
    std::vector<std::string> names;
    for (const char* attribute : {"colorInteropID", "ImageDescription", "oiio:ColorSpace"})
        if (std::string name = spec.get_string_attribute(attribute); !name.empty()) names.push_back(std::move(name));
    return names;
}

/// Whether chromaticities (red, green, blue, white as x, y) are `expected`.
bool primariesAre(const float* xy, const matrix::Primaries& expected) {
    const matrix::Chromaticity points[] = {expected.red, expected.green, expected.blue, expected.white};
    for (int i = 0; i < 4; ++i)
        if (!(std::abs(xy[2 * i] - points[i].x) < 1e-4 && std::abs(xy[2 * i + 1] - points[i].y) < 1e-4)) return false;
    return true;
}

/// Linear light: the linear entry whose primaries an EXR header's
/// chromaticities name (AP0 turned into ACEScg), or the entry files call
/// "linear" without them.
FileEncoding linearEncoding(const OIIO::ImageSpec& spec) {
    const OIIO::ParamValue* chromaticities =
        spec.find_attribute("chromaticities", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 8));
    if (!chromaticities) return {kEncodings[PAVO::encodingNamed("linear")].label, "linear light"};
    const auto* xy = static_cast<const float*>(chromaticities->data());
    if (primariesAre(xy, matrix::kAp0Primaries))
        return {kEncodings[PAVO::kAcesCg].label, "linear light in ACES AP0 primaries (ACES2065-1)", true};
    std::vector<std::string> known = {"ACES AP0"};
    for (const PAVO::EncodingEntry& e : kEncodings) {
        const PAVO::GamutPrimaries* gamut = PAVO::primariesOf(e.gamut);
        if (e.transfer != PAVO::Transfer::Linear || !gamut) continue;
        if (primariesAre(xy, gamut->primaries))
            return {e.label, std::string("linear light in ") + gamut->name + " primaries"};
        known.emplace_back(gamut->name);
    }
    std::string names;
    for (std::size_t i = 0; i < known.size(); ++i)
        names += (i == 0 ? "" : i + 1 == known.size() ? " and " : ", ") + known[i];
    return {"", "linear light in primaries other than " + names};
}

} // namespace

std::optional<FileEncoding> statedEncoding(const std::filesystem::path& path) {
    auto input = OIIO::ImageInput::open(path.string());
    if (!input) {
        OIIO::geterror(); // reading the image reports it
        return std::nullopt;
    }
    const OIIO::ImageSpec& spec = input->spec();
    for (const std::string& name : namesIn(spec)) {
        // OpenImageIO calls every EXR file's pixels linear: the primaries then tell.
        if (strcasecmp(name.c_str(), "linear") == 0) return linearEncoding(spec);
        if (const int entry = PAVO::encodingNamed(name); entry >= 0)
            return FileEncoding{kEncodings[entry].label, "colour space " + name};
    }
    std::string format = input->format_name();
    if (spec.get_string_attribute("oiio:ColorSpace").empty() && spec.format == OIIO::TypeDesc::UINT8 &&
        (format == "png" || format == "jpeg" || format == "tiff")) {
        for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return FileEncoding{kEncodings[PAVO::kSrgb].label, "an 8-bit " + format + " file without a colour space"};
    }
    return std::nullopt;
}

std::vector<std::string> statedColourNames(const std::filesystem::path& path) {
    auto input = OIIO::ImageInput::open(path.string());
    if (!input) {
        OIIO::geterror();
        return {};
    }
    return namesIn(input->spec());
}

} // namespace render
