// Several instances rendering at once from the host's threads, as hosts render
// different clips, while others come and go: every frame is the one the same
// instance renders alone.

#include "PluginFixture.h"

#include <cstring>
#include <thread>
#include <vector>

namespace plugintest {
namespace {

using ofxhost::ImageBuffer;
using ofxhost::RenderPath;

/// One instance's clip: its size, its look and the path its host renders on.
struct Clip {
    int width, height;
    RenderPath path;
    std::vector<std::pair<const char*, ofxhost::ParamValue>> look;
};

bool sameBytes(const ImageBuffer& a, const ImageBuffer& b) {
    return a.width() == b.width() && a.height() == b.height() && a.rowBytes() == b.rowBytes() &&
           std::memcmp(a.data(), b.data(), a.rowBytes() * static_cast<size_t>(a.height())) == 0;
}

class ParallelRenderTest : public PluginTest {};

TEST_F(ParallelRenderTest, InstancesRenderingAtOnceGiveTheFramesTheyGiveAlone) {
    loadOrFail();
    // Different sizes on one device pipeline (each render resizes it), grain
    // at different times, both render paths.
    const std::vector<Clip> clips = {
        {64, 36, RenderPath::Cuda, {{"grain_enabled", true}, {"halation_enabled", true}}},
        {48, 48, RenderPath::Cpu, {{"diffusion_enabled", true}, {"freqSep_enabled", true}}},
        {96, 20, RenderPath::Cuda, {{"diffusion_enabled", true}, {"grain_enabled", true}}},
        {33, 17, RenderPath::Cpu, {{"halation_enabled", true}, {"grain_enabled", true}}},
    };
    constexpr int kFrames = 3;
    std::vector<ofxhost::Instance*> instances;
    for (const Clip& clip : clips) {
        ofxhost::Instance& instance = host->createInstance();
        for (const auto& [name, value] : clip.look) instance.setParam(name, value);
        instance.setSourceImage(tracer(clip.width, clip.height));
        instances.push_back(&instance);
    }
    const auto renderFrame = [&](size_t i, int frame) {
        ofxhost::RenderRequest request;
        request.time = frame;
        request.path = clips[i].path;
        const ofxhost::RenderResult result = instances[i]->render(request);
        EXPECT_EQ(result.status, kOfxStatOK) << "clip " << i << " frame " << frame;
        return instances[i]->outputImage();
    };

    std::vector<std::vector<ImageBuffer>> alone(clips.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        for (int frame = 0; frame < kFrames; ++frame) alone[i].push_back(renderFrame(i, frame));
        ASSERT_FALSE(sameBytes(alone[i][0], tracer(clips[i].width, clips[i].height))) << "clip " << i << " has no look";
    }

    std::vector<std::vector<ImageBuffer>> together(clips.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < clips.size(); ++i)
        threads.emplace_back([&, i] {
            for (int frame = 0; frame < kFrames; ++frame) together[i].push_back(renderFrame(i, frame));
        });
    // Meanwhile the user adds the effect to another clip and removes it again.
    for (int k = 0; k < 3; ++k) host->destroyInstance(host->createInstance());
    for (std::thread& t : threads) t.join();

    for (size_t i = 0; i < clips.size(); ++i)
        for (int frame = 0; frame < kFrames; ++frame)
            EXPECT_TRUE(sameBytes(together[i].at(frame), alone[i].at(frame))) << "clip " << i << " frame " << frame;
}

} // namespace
} // namespace plugintest
