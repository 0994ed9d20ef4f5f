#pragma once
// The module's settings block at its parameters' defaults, the module switched
// on, as the settings record holds it: written out here once for its stage
// tests and the benchmarks.

#include "modules/grain/GrainSettings.h"

namespace texture_defaults {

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
