#include "FileEncoding.h"

#include <OpenImageIO/imageio.h>

#include <cctype>
#include <cmath>
#include <strings.h>

namespace render {

namespace {

constexpr const char* kAcesCg = "ACES | ACEScg (linear) / ACES AP1";
constexpr const char* kLinearRec709 = "LINEAR | linear / Rec.709 primaries";

/// OpenImageIO's colour-space names (any case) and the options they are.
struct NamedSpace {
    const char* name;
    const char* label;
};
constexpr NamedSpace kNamedSpaces[] = {{"sRGB", "sRGB | IEC 61966-2-1 / Rec.709"},
                                       {"Rec709", "Rec.709 | BT.1886 (2.4 gamma) / Rec.709"},
                                       {"ACEScg", kAcesCg}};

/// Whether chromaticities (red, green, blue, white as x, y) are `expected`.
bool primariesAre(const float* chromaticities, const float (&expected)[8]) {
    for (int i = 0; i < 8; ++i)
        if (!(std::abs(chromaticities[i] - expected[i]) < 1e-4f)) return false;
    return true;
}

/// Linear light: in Rec.709 primaries unless the file's chromaticities (an EXR
/// header's) name others.
FileEncoding linearEncoding(const OIIO::ImageSpec& spec) {
    const OIIO::ParamValue* chromaticities =
        spec.find_attribute("chromaticities", OIIO::TypeDesc(OIIO::TypeDesc::FLOAT, 8));
    if (!chromaticities) return {kLinearRec709, "linear light"};
    constexpr float kRec709Primaries[8] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f, 0.3127f, 0.3290f};
    constexpr float kAp1Primaries[8] = {0.713f, 0.293f, 0.165f, 0.830f, 0.128f, 0.044f, 0.32168f, 0.33767f};
    const auto* xy = static_cast<const float*>(chromaticities->data());
    if (primariesAre(xy, kRec709Primaries)) return {kLinearRec709, "linear light in Rec.709 primaries"};
    if (primariesAre(xy, kAp1Primaries)) return {kAcesCg, "linear light in ACES AP1 primaries"};
    return {"", "linear light in primaries other than Rec.709 and ACES AP1"};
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
    for (const NamedSpace& named : kNamedSpaces)
        if (strcasecmp(colorSpace.c_str(), named.name) == 0)
            return FileEncoding{named.label, "colour space " + colorSpace};
    std::string format = input->format_name();
    if (colorSpace.empty() && spec.format == OIIO::TypeDesc::UINT8 &&
        (format == "png" || format == "jpeg" || format == "tiff")) {
        for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return FileEncoding{kNamedSpaces[0].label, "an 8-bit " + format + " file without a colour space"};
    }
    return std::nullopt;
}

} // namespace render
