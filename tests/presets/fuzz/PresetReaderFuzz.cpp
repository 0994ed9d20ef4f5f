// libFuzzer target: everything that reads a preset file's bytes. Any crash,
// sanitizer report, leak or hang is a fault; refusals are the expected outcome.

#include "presets/PresetFile.h"
#include "presets/TextNumbers.h"
#include "presets/Xmls.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

/// Bound the way a load binds a preset: descriptive members and a module record.
struct FuzzedPreset : xmls::Serializable {
    xmls::xString name, size;
    xmls::xInt seed;
    xmls::xBool enabled;
    xmls::Serializable grain;
    FuzzedPreset() {
        bindMember("pluginName", name, "");
        bindMember("pluginVersionMajor", name, "-1");
        grain.setTypeName("grain");
        grain.bindMember("grain_grainSize", size, "1.000000");
        grain.bindMember("grain_grainSeed", seed, "0");
        grain.bindMember("grain_enabled", enabled, "false");
        bindObject("grain", grain);
        bindCollection("items", [] { return std::make_unique<xmls::Serializable>(); });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto root = xmls::parseXmlDocument(text, error)) {
        try {
            PAVO::readPresetHeader(*root);
        } catch (const std::invalid_argument&) {
        } catch (const std::out_of_range&) {
        }
    }
    FuzzedPreset preset;
    if (preset.readXmlText(text)) {
        float value = 0.0f;
        xmls::readLeadingFloat(preset.size.text(), value);
        (void)preset.seed.value();
        (void)preset.enabled.value();
        // What was read must write and read back. (A carriage return is
        // written as it stands and read as a line feed, and text of white
        // space alone reads as no text: those two do not come back.)
        FuzzedPreset again;
        if (!again.readXmlText(preset.toXmlText(), error)) __builtin_trap();
        const std::string& read = preset.size.text();
        const bool comesBack = read.find('\r') == std::string::npos &&
                               (read.empty() || read.find_first_not_of(" \t\n") != std::string::npos);
        if (comesBack && again.size.text() != read) __builtin_trap();
    }
    return 0;
}
