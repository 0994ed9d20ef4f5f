#pragma once
// A colour-management config for the tests, made here from the transforms
// OpenColorIO 2.1 carries built in (no download): ACES2065-1 as the scene
// reference, ACEScg and ACEScct, the camera encodings OpenColorIO knows (ARRI
// LogC3, Sony S-Log3, Panasonic V-Log, RED Log3G10), linear Rec.709, with
// aliases; sRGB and Rec.1886 displays with an un-tone-mapped view.

#include <OpenColorIO/OpenColorIO.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace colourtest {

namespace OCIO = OCIO_NAMESPACE;

/// A scene colour space: its name, the built-in transform to ACES2065-1
/// (none: the reference itself) and its aliases.
struct SceneSpace {
    const char* name;
    const char* toAces;
    std::vector<const char*> aliases;
};

inline const std::vector<SceneSpace>& sceneSpaces() {
    static const std::vector<SceneSpace> spaces = {
        {"ACES2065-1", nullptr, {"aces2065_1", "lin_ap0"}},
        {"ACEScg", "ACEScg_to_ACES2065-1", {"ACES - ACEScg", "lin_ap1"}},
        {"ACEScct", "ACEScct_to_ACES2065-1", {"ACES - ACEScct", "acescct_ap1"}},
        {"ARRI LogC3 (EI800)", "ARRI_ALEXA-LOGC-EI800-AWG_to_ACES2065-1", {"arri_logc3_ei800"}},
        {"S-Log3 S-Gamut3.Cine", "SONY_SLOG3-SGAMUT3.CINE_to_ACES2065-1", {"slog3_sgamutcine"}},
        {"V-Log V-Gamut", "PANASONIC_VLOG-VGAMUT_to_ACES2065-1", {"vlog_vgamut"}},
        {"Log3G10 REDWideGamutRGB", "RED_LOG3G10-RWG_to_ACES2065-1", {"log3g10_rwg"}},
    };
    return spaces;
}

inline OCIO::BuiltinTransformRcPtr builtin(const char* style,
                                           OCIO::TransformDirection direction = OCIO::TRANSFORM_DIR_FORWARD) {
    OCIO::BuiltinTransformRcPtr transform = OCIO::BuiltinTransform::Create();
    transform->setStyle(style);
    transform->setDirection(direction);
    return transform;
}

/// The config, made afresh.
inline OCIO::ConstConfigRcPtr makeConfig() {
    OCIO::ConfigRcPtr config = OCIO::Config::Create();
    for (const SceneSpace& s : sceneSpaces()) {
        OCIO::ColorSpaceRcPtr space = OCIO::ColorSpace::Create(OCIO::REFERENCE_SPACE_SCENE);
        space->setName(s.name);
        space->setFamily("Scene");
        for (const char* alias : s.aliases) space->addAlias(alias);
        if (s.toAces) space->setTransform(builtin(s.toAces), OCIO::COLORSPACE_DIR_TO_REFERENCE);
        config->addColorSpace(space);
    }
    // Linear Rec.709: AP1 to Rec.709 reversed, then ACEScg to ACES2065-1.
    OCIO::ColorSpaceRcPtr linear = OCIO::ColorSpace::Create(OCIO::REFERENCE_SPACE_SCENE);
    linear->setName("Linear Rec.709 (sRGB)");
    linear->setFamily("Scene");
    linear->addAlias("lin_rec709");
    OCIO::GroupTransformRcPtr toAces = OCIO::GroupTransform::Create();
    toAces->appendTransform(builtin("UTILITY - ACES-AP1_to_LINEAR-REC709_BFD", OCIO::TRANSFORM_DIR_INVERSE));
    toAces->appendTransform(builtin("ACEScg_to_ACES2065-1"));
    linear->setTransform(toAces, OCIO::COLORSPACE_DIR_TO_REFERENCE);
    config->addColorSpace(linear);

    // The display reference is CIE XYZ with a D65 white.
    OCIO::ColorSpaceRcPtr xyz = OCIO::ColorSpace::Create(OCIO::REFERENCE_SPACE_DISPLAY);
    xyz->setName("CIE-XYZ-D65");
    config->addColorSpace(xyz);
    const std::pair<const char*, const char*> displays[] = {
        {"sRGB", "DISPLAY - CIE-XYZ-D65_to_sRGB"}, {"Rec.1886 Rec.709", "DISPLAY - CIE-XYZ-D65_to_REC.1886-REC.709"}};
    OCIO::ViewTransformRcPtr untoned = OCIO::ViewTransform::Create(OCIO::REFERENCE_SPACE_SCENE);
    untoned->setName("Un-tone-mapped");
    untoned->setTransform(builtin("UTILITY - ACES-AP0_to_CIE-XYZ-D65_BFD"), OCIO::VIEWTRANSFORM_DIR_FROM_REFERENCE);
    config->addViewTransform(untoned);
    for (const auto& [display, fromXyz] : displays) {
        OCIO::ColorSpaceRcPtr space = OCIO::ColorSpace::Create(OCIO::REFERENCE_SPACE_DISPLAY);
        const std::string name = std::string(display) + " - Display";
        space->setName(name.c_str());
        space->setFamily("Display");
        space->setTransform(builtin(fromXyz), OCIO::COLORSPACE_DIR_FROM_REFERENCE);
        config->addColorSpace(space);
        config->addDisplayView(display, "Un-tone-mapped", "Un-tone-mapped", name.c_str(), "", "", "");
    }
    config->setRole(OCIO::ROLE_SCENE_LINEAR, "ACEScg");
    config->setRole(OCIO::ROLE_DEFAULT, "ACES2065-1");
    config->setRole(OCIO::ROLE_REFERENCE, "ACES2065-1");
    config->validate();
    return config;
}

/// Writes the config to `path` and returns it.
inline std::filesystem::path writeConfig(const std::filesystem::path& path) {
    std::ofstream file(path);
    makeConfig()->serialize(file);
    return path;
}

} // namespace colourtest
