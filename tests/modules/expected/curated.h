#pragma once
// Expected curated values: what selecting an entry of the grain curated-colour
// menu or of the diffusion curated-filter menu writes into the module's
// parameters, parameter by parameter in the order of the writes.

#include <string>
#include <utility>
#include <vector>

namespace expected {

/// One menu entry and the values it writes.
struct CuratedEntry {
    std::string label;
    std::vector<std::pair<std::string, double>> values;
};

/// "grain_grainCuratedColorsChoice": entry 0 "35mm A" writes the parameter
/// defaults; entry 1 ">> advanced" writes neutral values.
inline std::vector<CuratedEntry> grainCuratedColors() {
    return {
        {"35mm A",
         {{"grain_grainTetraHueR", 0.578},
          {"grain_grainTetraSatR", 0.55},
          {"grain_grainTetraHueG", 0.248},
          {"grain_grainTetraSatG", 0.808},
          {"grain_grainTetraHueB", 0.009},
          {"grain_grainTetraSatB", 1.0},
          {"grain_grainTetraHueC", 0.119},
          {"grain_grainTetraSatC", 0.863},
          {"grain_grainTetraHueM", 0.743},
          {"grain_grainTetraSatM", 0.44},
          {"grain_grainTetraHueY", -0.009},
          {"grain_grainTetraSatY", 0.881}}},
        {">> advanced",
         {{"grain_grainTetraHueR", 0.0},
          {"grain_grainTetraSatR", 1.0},
          {"grain_grainTetraHueG", 0.0},
          {"grain_grainTetraSatG", 1.0},
          {"grain_grainTetraHueB", 0.0},
          {"grain_grainTetraSatB", 1.0},
          {"grain_grainTetraHueC", 0.0},
          {"grain_grainTetraSatC", 1.0},
          {"grain_grainTetraHueM", 0.0},
          {"grain_grainTetraSatM", 1.0},
          {"grain_grainTetraHueY", 0.0},
          {"grain_grainTetraSatY", 1.0}}},
    };
}

/// The grain entry whose values applying the curated colours of menu index
/// `index` writes: entry 0 for index 0, the neutral entry for any other index.
inline CuratedEntry grainCuratedColorsFor(int index) { return grainCuratedColors()[index == 0 ? 0 : 1]; }

/// "diffusion_diffusionCuratedFilters": radius, strength and halo vs flare of
/// each filter. The values are single-precision constants widened to double
/// (19.03 arrives as 19.030000686645508), hence the float literals.
inline std::vector<CuratedEntry> diffusionCuratedFilters() {
    const auto filter = [](const char* label, float radius, float strength, float haloVsFlare) {
        return CuratedEntry{label,
                            {{"diffusion_radius_diffParam", radius},
                             {"diffusion_strength_diffParam", strength},
                             {"diffusion_halo_vs_flare_diffParam", haloVsFlare}}};
    };
    return {
        filter(">> user-defined", 5.0f, 1.0f, 0.5f),  filter("Black Pro Mist", 20.0f, 0.341f, 0.589f),
        filter("Classic Soft", 12.69f, 0.574f, 0.0f), filter("Glimmer", 7.45f, 0.302f, 0.527f),
        filter("HBM", 13.18f, 0.295f, 0.279f),        filter("Low Contrast", 0.14f, 0.79f, 1.0f),
        filter("Radian Soft", 20.0f, 0.078f, 0.78f),  filter("Satin", 9.06f, 0.504f, 0.458f),
        filter("SFX", 19.03f, 0.208f, 0.209f),
    };
}

/// The diffusion entry whose values applying the curated filter of menu index
/// `index` writes: that entry for 1 to 8, the user-defined entry otherwise.
inline CuratedEntry diffusionCuratedFilterFor(int index) {
    return diffusionCuratedFilters()[index >= 1 && index <= 8 ? index : 0];
}

} // namespace expected
