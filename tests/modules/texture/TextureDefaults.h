#pragma once
// Each texture module's settings block at its parameters' defaults, the module
// switched on, as the settings record holds them: written out here once for
// the stage tests and the benchmarks.

#include "modules/diffusion/DiffusionSettings.h"
#include "modules/freqSep/FreqSepSettings.h"
#include "modules/grain/GrainSettings.h"
#include "modules/halation/HalationSettings.h"

namespace texture_defaults {

inline PAVO::DiffusionSettings diffusion() {
    PAVO::DiffusionSettings d{};
    d.enabled = true;
    d.radius = 5.f, d.strength = 1.f, d.haloVsFlare = 0.5f;
    d.radiusGrowth = 2.f, d.levelFalloff = 2.f; // halo vs flare 0.5
    d.highlightSeparation = 8.f, d.highlightSepBoost = 5.f, d.saturationBoost = 1.f;
    return d;
}

inline PAVO::HalationSettings halation() {
    return PAVO::HalationSettings{.enabled = true,
                                  .spatialStrength = 2.f,
                                  .blend = 1.f,
                                  .deltaSat = 0.418f,
                                  .deltaHue = 0.f,
                                  .hueFine = 0.f,
                                  .deltaBrightness = 0.806f,
                                  .midtonesProtect = 0.7f,
                                  .highlightSepBoost = 3.f,
                                  .showSelection = false,
                                  .highlightSeparation = 8.f};
}

inline PAVO::freqSepModuleSettings freqSep() {
    PAVO::freqSepModuleSettings f{};
    f.enabled = true;
    f.threshold = 4.f;
    f.showZoneInt = 1;
    f.blur1_1 = 0.165f, f.blur1_2 = 0.9f, f.blur1_4 = 2.f, f.blur1_8 = 4.f, f.blur1_16 = 10.f, f.blur1_32 = 17.f;
    f.toneSelectBool = true, f.toneSelectVal = 20.f, f.toneSelectGamma = 2.4f, f.lumaBlend = 0.5f;
    return f;
}

inline PAVO::GrainSettings grain() {
    PAVO::GrainSettings g{};
    g.enabled = true;
    g.layerBlur0 = 0.505f, g.layerBlur1 = 0.688f, g.layerBlur2 = 0.5f;
    g.spatialGlobalOffset = 0.5f, g.decorrelation = 0.f, g.size = 1.2f, g.anamorphicCoeff = 1.f;
    g.luma0 = g.luma1 = g.luma2 = g.luma3 = g.luma4 = g.luma5 = 0.05f;
    g.edgeBlend = 0.4f, g.edgeBlur = 0.1f, g.blend = 0.05f, g.globalSat = 1.f, g.curatedBlend = 1.f;
    g.tetraHueR = 0.578f, g.tetraHueG = 0.248f, g.tetraHueB = 0.009f;
    g.tetraHueC = 0.119f, g.tetraHueM = 0.743f, g.tetraHueY = -0.009f;
    g.tetraSatR = 0.55f, g.tetraSatG = 0.808f, g.tetraSatB = 1.f;
    g.tetraSatC = 0.863f, g.tetraSatM = 0.44f, g.tetraSatY = 0.881f;
    g.separationStrength = 1.2f, g.separationPivot = 0.055f, g.visuSolid = 0.414f, g.timeStep = 1;
    return g;
}

} // namespace texture_defaults
