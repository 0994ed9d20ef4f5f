// Grain in a frame as a host renders it: a frame's grain is the same however
// often, in whatever order and on however many threads the host renders it.

#include "TextureChainFixture.h"

#if !defined(TESSALINE_GPU_BACKEND_CUDA)
#include "common/GPU/CPU/CpuRuntime.h"
#endif

namespace {

using chain_test::Settings;

class GrainChainTest : public chain_test::TextureChainTest {
protected:
    /// Frame `time` with grain on, coherent with the previous grain by `temporalBlend`.
    ofxhost::ImageBuffer grainAt(double time, double temporalBlend = 0.3) {
        ofxhost::RenderRequest request;
        request.time = time;
        return render({{"grain_enabled", true}, {"grain_grainTemporalBlend", temporalBlend}, {"grain_grainSeed", 77}},
                      frame(), request);
    }
};

TEST_F(GrainChainTest, AFrameGetsTheSameGrainInAnyOrderOnAnyThreadCount) {
    const ofxhost::ImageBuffer five = grainAt(5);
    const ofxhost::ImageBuffer two = grainAt(2);
    EXPECT_FALSE(same(two, five));
    EXPECT_TRUE(same(grainAt(5), five));
#if !defined(TESSALINE_GPU_BACKEND_CUDA)
    // The CPU runtime's rows on any number of threads.
    const unsigned threads = PAVO::gpu::cpu::threadCount();
    for (const unsigned count : {1u, 2u}) {
        PAVO::gpu::cpu::setThreadCount(count);
        EXPECT_TRUE(same(grainAt(5), five)) << count << " threads";
    }
    PAVO::gpu::cpu::setThreadCount(threads);
#endif
}

TEST_F(GrainChainTest, TimeStepHoldsTheGrainOverItsRun) {
    render({{"grain_grainTimeStep", 3}, {"grain_grainTimeOffset", 1}});
    // Offset 1: frames 2, 3 and 4 share a grain; frame 5 starts the next.
    // (A temporal blend would mix in the grain before, which changes within the run.)
    const ofxhost::ImageBuffer two = grainAt(2, 0);
    EXPECT_TRUE(same(grainAt(4, 0), two));
    EXPECT_FALSE(same(grainAt(5, 0), two));
}

} // namespace
