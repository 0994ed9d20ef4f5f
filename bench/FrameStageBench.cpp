// The input and output stages of a frame (k_initModule, k_outModule) on the
// CPU runtime, for the working encoding, ARRI LogC3 and LogC3 with the gamut
// compression, and the footage encodings whose curves are not of the camera
// curves' form (sRGB, PQ, HLG).

#include "BenchSupport.h"

#include "engine/FrameStage.h"
#include "modules/colorManagement/Encodings.h"

namespace bench {

namespace {

using namespace PAVO;

constexpr int kLogC3 = encodingIndex(Transfer::ArriLogC3, Gamut::ArriWideGamut3);

struct Colour {
    const char* name;
    ColorManagementSettings settings;
};
const Colour kColours[] = {
    {"ACEScct", {kAcesCct, false}}, {"LogC3", {kLogC3, false}},  {"LogC3+gamutCompression", {kLogC3, true}},
    {"sRGB", {kSrgb, false}},       {"PQ", {kRec2100Pq, false}}, {"HLG", {kRec2100Hlg, false}},
};

HostFrame hostFrame(Frame& f) { return {kWidth, kHeight, f.sourcePixels(), f.destinationPixels()}; }
RegionUse wholeFrame() { return {false, {0, 0, kWidth - 1, kHeight - 1}, false}; }

void input(benchmark::State& state, ColorManagementSettings colour, int threads) {
    useThreads(threads);
    Frame& f = frame();
    const TexSurf work(0, kWidth, kHeight, 4);
    for (auto _ : state) {
        launchInputStage(nullptr, hostFrame(f), work, colour, wholeFrame(), false);
        benchmark::ClobberMemory();
    }
    reportFrames(state);
}

void output(benchmark::State& state, ColorManagementSettings colour, int threads) {
    useThreads(threads);
    Frame& f = frame();
    const TexSurf work(0, kWidth, kHeight, 4);
    launchInputStage(nullptr, hostFrame(f), work, colour, wholeFrame(), false);
    for (auto _ : state) {
        launchOutputStage(nullptr, hostFrame(f), work, colour, wholeFrame());
        benchmark::ClobberMemory();
    }
    reportFrames(state);
}

} // namespace

void addFrameStageBenchmarks(int threads) {
    const std::string suffix = "/threads:" + std::to_string(threads);
    for (const Colour& c : kColours) {
        add(std::string("InputStage/") + c.name + suffix, input, c.settings, threads);
        add(std::string("OutputStage/") + c.name + suffix, output, c.settings, threads);
    }
}

} // namespace bench
