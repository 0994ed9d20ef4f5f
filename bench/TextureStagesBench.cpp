// Each texture stage over a whole frame at its parameters' defaults (the
// module switched on), and all four in their render order, at 1920 × 1080 and
// 3840 × 2160, beside a copy of a frame of the same size.

#include "BenchSupport.h"

#include "modules/diffusion/DiffusionStage.h"
#include "modules/freqSep/FreqSepStage.h"
#include "modules/grain/GrainStage.h"
#include "modules/halation/HalationStage.h"

#include <array>
#include <cstring>
#include <memory>
#include <tuple>

namespace bench {

namespace {

using namespace PAVO;

DiffusionSettings diffusionDefaults() {
    DiffusionSettings d{};
    d.enabled = true;
    d.radius = 5.f, d.strength = 1.f, d.haloVsFlare = 0.5f;
    d.radiusGrowth = 2.f, d.levelFalloff = 2.f; // halo vs flare 0.5
    d.highlightSeparation = 8.f, d.highlightSepBoost = 5.f, d.saturationBoost = 1.f;
    return d;
}

HalationSettings halationDefaults() { return {true, 2.f, 1.f, 0.418f, 0.f, 0.f, 0.806f, 0.7f, 3.f, false, 8.f}; }

freqSepModuleSettings freqSepDefaults() {
    freqSepModuleSettings f{};
    f.enabled = true;
    f.threshold = 4.f;
    f.showZoneInt = 1;
    f.blur1_1 = 0.165f, f.blur1_2 = 0.9f, f.blur1_4 = 2.f, f.blur1_8 = 4.f, f.blur1_16 = 10.f, f.blur1_32 = 17.f;
    f.toneSelectBool = true, f.toneSelectVal = 20.f, f.toneSelectGamma = 2.4f, f.lumaBlend = 0.5f;
    return f;
}

GrainSettings grainDefaults() {
    GrainSettings g{};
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

/// The shared images of a width × height frame, its working image filled with
/// a varied picture in ACEScct.
struct StageFrame {
    int width, height;
    SpatialFilterPool pool{0};
    TexSurf work{0, width, height, 4};
    std::array<std::unique_ptr<TexSurf>, 6> scratch;
    TexSurf mask{0, width, height, 1};

    StageFrame(int w, int h) : width(w), height(h) {
        for (auto& s : scratch) s = std::make_unique<TexSurf>(0, w, h, 4);
        const auto pixels = work.surface<float4>();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.write(x, y,
                             make_float4(0.2f + 0.9f * float(x % 97) / 97.f, 0.3f + 0.6f * float(y % 89) / 89.f,
                                         0.1f + 0.07f * float((x + y) % 13), 1.f));
    }
    StageSetup setup() { return {0, pool, width, height, 1.f}; }
    FrameImages images() {
        FrameImages i{&work, {}, &mask};
        for (size_t k = 0; k < scratch.size(); ++k) i.scratch[k] = scratch[k].get();
        return i;
    }
};

/// The stages, one after the other in the order given, over one frame.
template <class... Stages>
void stages(benchmark::State& state, int width, int height, int threads, typename Stages::Settings... settings) {
    useThreads(threads);
    StageFrame frame(width, height);
    std::tuple<Stages...> all;
    std::apply([&](auto&... s) { (s.allocate(frame.setup(), settings), ...); }, all);
    const FrameImages images = frame.images();
    const StageRun run{nullptr, width, height, images};
    for (auto _ : state) {
        std::apply([&](const auto&... s) { (s.run(run, settings), ...); }, all);
        benchmark::ClobberMemory();
    }
}

void copy(benchmark::State& state, int width, int height) {
    const TexSurf source(0, width, height, 4), destination(0, width, height, 4);
    for (auto _ : state) {
        std::memcpy(destination.surface<float4>().handle, source.texture<float4>().handle,
                    TexSurf::bytesFor(width, height, 4));
        benchmark::ClobberMemory();
    }
}

} // namespace

void addTextureStageBenchmarks(int threads) {
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
        std::string size = "/";
        size += std::to_string(width) + "x" + std::to_string(height);
        const std::string suffix = size + "/threads:" + std::to_string(threads);
        if (threads == 1) add("memcpy" + size, copy, width, height);
        add("DiffusionStage" + suffix, stages<DiffusionStage>, width, height, threads, diffusionDefaults());
        add("HalationStage" + suffix, stages<HalationStage>, width, height, threads, halationDefaults());
        add("FreqSepStage" + suffix, stages<FreqSepStage>, width, height, threads, freqSepDefaults());
        add("GrainStage" + suffix, stages<GrainStage>, width, height, threads, grainDefaults());
        add("AllTextureStages" + suffix, stages<DiffusionStage, HalationStage, FreqSepStage, GrainStage>, width, height,
            threads, diffusionDefaults(), halationDefaults(), freqSepDefaults(), grainDefaults());
    }
}

} // namespace bench
