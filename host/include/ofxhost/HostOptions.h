#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ofxhost {

class DialogAnswerer;

/// The version of OpenFX a host implements. A 1.4 host knows no string-choice
/// parameters, colour management, CUDA, Metal or OpenCL rendering, and no
/// "OfxImageEffectPropNoSpatialAwareness": setting those is refused as unknown.
enum class OfxVersion { V1_4, V1_5 };

/// How the host presents itself to the plug-in.
struct HostOptions {
    OfxVersion ofxVersion = OfxVersion::V1_5;
    /// Offers "OfxFilmLightSuite" v1, sends the FilmLight actions and render arguments.
    bool filmLight = false;
    /// The process role the FilmLight suite reports; nothing: the process property set lacks it.
    std::optional<std::string> processRole = std::string("ws");
    std::string name = "uk.co.pavo.tessaline-render";
    std::string label = "tessaline-render";
    bool isBackground = false;
    /// Effect-descriptor property names the host does not know (setting them gives kOfxStatErrUnknown).
    std::vector<std::string> refusedEffectProperties;
    /// Announces the CPU CUDA runtime with kTessalineHostPropCudaCpuRuntime = 1 (a 1.5 host only).
    bool announceCpuRuntime = true;
    /// Answers the plug-in's dialogs through "TessalineHostDialogsSuite" v1;
    /// null: the suite is not offered. Not owned; must outlive the host.
    DialogAnswerer* dialogs = nullptr;

    bool atLeast15() const { return ofxVersion == OfxVersion::V1_5; }
};

} // namespace ofxhost
