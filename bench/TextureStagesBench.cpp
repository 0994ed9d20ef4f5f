// Each texture stage over a whole frame at its parameters' defaults (the
// module switched on), and all of them in their render order, at 1920 × 1080
// and 3840 × 2160.

#include "BenchSupport.h"

#include "modules/Modules.h"
#include "modules/StageDefaults.h"

#include <array>
#include <memory>
#include <tuple>

namespace bench {

namespace {

using namespace PAVO;

/// The shared images of a width × height frame, its working image filled with
/// a varied picture in ACEScct.
struct StageFrame {
    int width, height;
    SpatialFilterPool pool{0};
    TexSurf work{0, width, height, 4};
    std::array<std::unique_ptr<TexSurf>, kScratchImageCount> scratch;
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

/// A stage's name in the benchmark list and the block it runs with: its
/// module's defaults, switched on.
template <class Stage>
struct StageCase;
#define TESSALINE_STAGE_CASE(Stage, member)                                                                            \
    template <>                                                                                                        \
    struct StageCase<Stage> {                                                                                          \
        static constexpr const char* kName = #Stage;                                                                   \
        static Stage::Settings settings() { return texture_defaults::member(); }                                       \
    };
TESSALINE_STAGE_DEFAULTS(TESSALINE_STAGE_CASE)
#undef TESSALINE_STAGE_CASE

/// Each stage alone, and all of them in render order (`Leading` is void: the
/// list of stages begins with a comma).
template <class Leading, class... Stages>
void addStages(int width, int height, int threads) {
    const std::string suffix = sizeSuffix(width, height, threads);
    (add(StageCase<Stages>::kName + suffix, stages<Stages>, width, height, threads, StageCase<Stages>::settings()),
     ...);
    add("AllTextureStages" + suffix, stages<Stages...>, width, height, threads, StageCase<Stages>::settings()...);
}

} // namespace

void addTextureStageBenchmarks(int threads) {
#define TESSALINE_STAGE_TYPE(Stage, member) , Stage
    for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
        addStages<void TESSALINE_STAGE_DEFAULTS(TESSALINE_STAGE_TYPE)>(width, height, threads);
#undef TESSALINE_STAGE_TYPE
}

} // namespace bench
