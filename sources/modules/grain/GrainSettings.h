#pragma once
// The grain block of the render settings and the random set of a frame: plain data, copied into kernel launch arguments
// on both back ends.

#include <cstdint>

namespace PAVO {

/// The grain block of the render settings.
struct GrainSettings {
    bool enabled;
    float frameTime; ///< the render time
    float layerBlur0, layerBlur1, layerBlur2;
    float spatialGlobalOffset;
    float decorrelation; ///< 1 - correlation coefficient
    float size;
    float anamorphicCoeff;
    float temporalBlend;
    int32_t seed;
    float luma0, luma1, luma2, luma3, luma4, luma5; ///< parameter values / 10
    float satBlend;
    float edgeBlend;
    float edgeBlur;
    float blend; ///< parameter value / 10
    float globalSat;
    float curatedBlend;
    float tetraHueR, tetraHueG, tetraHueB, tetraHueC, tetraHueM, tetraHueY;
    float tetraSatR, tetraSatG, tetraSatB, tetraSatC, tetraSatM, tetraSatY;
    float separationStrength;
    float separationPivot;
    bool visuEnabled;
    int32_t visualizeOption;
    float visuSolid;
    int32_t timeStep;
    int32_t timeOffset;
};

/// Uniform random numbers in [0, 1) drawn once per render for the grain noise:
/// six pairs for the current time step, six for the previous one.
struct GrainRandoms {
    float current[12];
    float previous[12];
};

} // namespace PAVO
