// The encodings' curves and matrices against an independent implementation:
// OpenColorIO's built-in transforms for the same cameras and footage. Each
// encoding's code values decoded into linear ACES AP1 by the effect's maths and
// by OpenColorIO agree within 1e-4 relative over the signal range, neutral and
// coloured, but where the two follow different published forms (named below);
// the worst difference per encoding is printed.

#include "colour/TestColourConfig.h"
#include "modules/colorManagement/CameraEncodings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace PAVO;
namespace OCIO = OCIO_NAMESPACE;
using colourtest::builtin;

/// The agreement asked of both implementations.
constexpr double kAgreement = 1e-4;

/// An encoding and OpenColorIO's transforms from its code values into linear AP1.
struct Case {
    int encoding;
    std::vector<OCIO::ConstTransformRcPtr> toAp1;
    /// The code values tried: the signal range the encoding is used over.
    double lowest, highest;
    /// Neutral samples test the curve, coloured ones the matrix too.
    double neutralTolerance = kAgreement;
    double colouredTolerance = kAgreement;
};

OCIO::ConstTransformRcPtr acesToAp1() { return builtin("ACEScg_to_ACES2065-1", OCIO::TRANSFORM_DIR_INVERSE); }
OCIO::ConstTransformRcPtr xyzToAp1() {
    return builtin("UTILITY - ACES-AP1_to_CIE-XYZ-D65_BFD", OCIO::TRANSFORM_DIR_INVERSE);
}

std::vector<Case> cases() {
    const auto camera = [](Transfer transfer, Gamut gamut, const char* style, double colouredTolerance = kAgreement) {
        return Case{
            encodingIndex(transfer, gamut), {builtin(style), acesToAp1()}, 0.0, 1.0, kAgreement, colouredTolerance};
    };
    // ARRI's and Sony's input transforms adapt the camera's D65 white to the
    // ACES white with CAT02; the effect composes the makers' gamut matrices
    // with a Bradford adaptation, as for every gamut: saturated colours differ
    // by up to 0.4%, neutrals not at all.
    constexpr double kOtherAdaptation = 5e-3;
    return {
        camera(Transfer::AcesCct, Gamut::Ap1, "ACEScct_to_ACES2065-1"),
        camera(Transfer::ArriLogC3, Gamut::ArriWideGamut3, "ARRI_ALEXA-LOGC-EI800-AWG_to_ACES2065-1", kOtherAdaptation),
        camera(Transfer::RedLog3G10, Gamut::RedWideGamutRgb, "RED_LOG3G10-RWG_to_ACES2065-1"),
        camera(Transfer::SonySLog3, Gamut::SonySGamut3Cine, "SONY_SLOG3-SGAMUT3.CINE_to_ACES2065-1", kOtherAdaptation),
        camera(Transfer::PanasonicVLog, Gamut::PanasonicVGamut, "PANASONIC_VLOG-VGAMUT_to_ACES2065-1"),
        camera(Transfer::Linear, Gamut::Ap1, "ACEScg_to_ACES2065-1"),
        {kLinearRec709, {builtin("UTILITY - ACES-AP1_to_LINEAR-REC709_BFD", OCIO::TRANSFORM_DIR_INVERSE)}, 0.0, 1.0},
        // Display encodings: OpenColorIO's display transforms take XYZ (D65) to the signal. Its sRGB curve
        // joins the straight segment where the power curve's slope meets it (12.923 up to 0.03929); the
        // effect takes IEC 61966-2-1's published constants (12.92 up to 0.04045): 2.5e-4 apart at the knee.
        {kSrgb,
         {builtin("DISPLAY - CIE-XYZ-D65_to_sRGB", OCIO::TRANSFORM_DIR_INVERSE), xyzToAp1()},
         0.0,
         1.0,
         3e-4,
         3e-4},
        {kRec709Display,
         {builtin("DISPLAY - CIE-XYZ-D65_to_REC.1886-REC.709", OCIO::TRANSFORM_DIR_INVERSE), xyzToAp1()},
         0.0,
         1.0},
        // PQ: OpenColorIO's curve gives linear in units of 100 cd/m², as the effect does; Rec.2020 to AP1 by
        // the Rec.2100 display transform's matrix, undone from XYZ.
        {kRec2100Pq,
         {builtin("DISPLAY - CIE-XYZ-D65_to_REC.2100-PQ", OCIO::TRANSFORM_DIR_INVERSE), xyzToAp1()},
         0.0,
         0.75},
    };
}

/// Code values into linear AP1 by the effect's maths.
Rgb effectDecode(int encoding, const Rgb& code) {
    return withEncoding(encoding, [&]<int Encoding>() {
        const Rgb linear = encodingToLinear<Encoding>(code);
        if constexpr (hasAp1Gamut(Encoding))
            return linear;
        else
            return applyMatrix(gamutToAp1<Encoding>(), linear);
    });
}

TEST(OcioCrossCheck, EncodingsDecodeAsOpenColorIOBuiltinsDo) {
    const OCIO::ConstConfigRcPtr config = OCIO::Config::CreateRaw();
    for (const Case& c : cases()) {
        SCOPED_TRACE(kEncodings[c.encoding].label);
        OCIO::GroupTransformRcPtr group = OCIO::GroupTransform::Create();
        for (const auto& t : c.toAp1) group->appendTransform(t->createEditableCopy());
        const OCIO::ConstCPUProcessorRcPtr ocio = config->getProcessor(group)->getDefaultCPUProcessor();
        double worst = 0.0;
        for (int step = 0; step <= 200; ++step) {
            const double v = c.lowest + (c.highest - c.lowest) * step / 200.0;
            // Neutral and coloured samples: the curve, then the matrix too.
            for (const bool neutral : {true, false}) {
                const std::array<double, 3> code =
                    neutral ? std::array<double, 3>{v, v, v} : std::array<double, 3>{v, 0.6 * v, 0.3 * v};
                const double tolerance = neutral ? c.neutralTolerance : c.colouredTolerance;
                float want[3] = {float(code[0]), float(code[1]), float(code[2])};
                ocio->applyRGB(want);
                const Rgb decoded = effectDecode(c.encoding, makeRgb(float(code[0]), float(code[1]), float(code[2])));
                const float got[3] = {red(decoded), green(decoded), blue(decoded)};
                for (int k = 0; k < 3; ++k) {
                    // Relative to the larger channel, so that a channel near 0 is held to the pixel's scale.
                    const double scale = std::max({std::abs(want[0]), std::abs(want[1]), std::abs(want[2]), 1e-3f});
                    const double difference = std::abs(got[k] - want[k]) / scale;
                    worst = std::max(worst, difference);
                    EXPECT_LE(difference, tolerance) << "code " << code[0] << ", " << code[1] << ", " << code[2]
                                                     << " channel " << k << ": " << got[k] << " against " << want[k];
                }
            }
        }
        std::printf("%-55s worst relative difference %.2e\n", kEncodings[c.encoding].label, worst);
    }
}

} // namespace
