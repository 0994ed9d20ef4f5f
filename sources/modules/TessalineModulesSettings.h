#pragma once
// The per-render settings the GPU stages receive by value. Plain data only:
// these records are copied into kernel launch arguments on both back ends.

#include <cstdint>

namespace PAVO {

struct ColorManagementSettings {
    int32_t cmsChoice;  ///< camera encoding, index of "colorManagement_cmsChoices"
    bool rgcEnabled;    ///< reference gamut compression
};

struct ConformSettings {
    float resolutionFactor; ///< multiplies every spatial radius; 1 = no scaling
    bool roiActive;
    float roiFactor;
    float roiZoom;
    float roiOffsetWidth;
    float roiOffsetHeight;
    bool roiShow;
};

/// The spatial equalizer block; its kernels receive only this record.
struct freqSepModuleSettings {
    bool enabled;
    float gain1_1, gain1_2, gain1_4, gain1_8, gain1_16, gain1_32; ///< finest to coarsest zone
    float threshold;                                              ///< base blur radius of the band split
    bool showZone;
    int32_t showZoneInt; ///< zone 1..6
    float blur1_1, blur1_2, blur1_4, blur1_8, blur1_16, blur1_32;
    bool toneSelectBool;
    float toneSelectVal;
    float toneSelectGamma;
    float lumaBlend;
};

struct HalationSettings {
    bool enabled;
    float spatialStrength; ///< blur radius
    float blend;
    float deltaSat;
    float deltaHue;
    float hueFine;
    float deltaBrightness;
    float midtonesProtect;
    float highlightSepBoost;
    bool showSelection;
    float highlightSeparation;
};

struct DiffusionSettings {
    bool enabled;
    float radius;
    float strength;
    float radiusGrowth; ///< haloVsFlare^1.8073549 * 2.8 + 1.2
    float levelFalloff; ///< (1 - haloVsFlare)^1.4150375 * 1.6 + 1.4
    float haloVsFlare;
    bool enhanceEnabled;
    float highlightSeparation;
    float highlightSepBoost;
    float saturationBoost;
    float colorTemp;
};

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

/// Everything a frame's GPU stages read, one block per module in module order,
/// then the two render flags.
struct TessalineModulesSettings {
    ColorManagementSettings colorManagement;
    ConformSettings conform;
    freqSepModuleSettings freqSep;
    HalationSettings halation;
    DiffusionSettings diffusion;
    GrainSettings grain;
    bool reducedRender;   ///< reduced-quality preview: module stages are skipped
    bool thumbnailRender; ///< thumbnail: module stages are skipped
};

/// Uniform random numbers in [0, 1) drawn once per render for the grain noise:
/// six pairs for the current time step, six for the previous one.
struct GrainRandoms {
    float current[12];
    float previous[12];
};

/// The region of interest in pixels, computed from the conform block and the
/// image size. Only the first five fields are read on the GPU; the rest let the
/// pipeline notice a change.
struct RoiParams {
    bool active;
    int32_t verticalMargin;
    int32_t horizontalMargin;
    int32_t verticalOffset;
    int32_t horizontalOffset;
    float roiFactor;
    float roiZoom;
    float roiOffsetWidth;
    float roiOffsetHeight;
    int32_t imageWidth;
    int32_t imageHeight;
};

} // namespace PAVO
