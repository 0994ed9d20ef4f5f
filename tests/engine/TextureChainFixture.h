#pragma once
// A plug-in instance rendering a small ACEScct frame through our host, for
// tests of the texture stages in a frame as a host renders it.

#include "plugin/PluginFixture.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" int OfxGetNumberOfPlugins(void);
extern "C" OfxPlugin* OfxGetPlugin(int nth);

namespace chain_test {

using Settings = std::vector<std::pair<std::string, ofxhost::ParamValue>>;

constexpr int kWidth = 24, kHeight = 16;

class TextureChainTest : public plugintest::PluginTest {
protected:
    ofxhost::Instance* instance = nullptr;

    void SetUp() override {
        host = std::make_unique<ofxhost::Host>();
        ASSERT_TRUE(host->loadLinked(TESSALINE_BUNDLE_DIR, {&OfxGetNumberOfPlugins, &OfxGetPlugin}).ok());
        instance = &host->createInstance();
    }

    /// An ACEScct frame with highlights, shadows and colour, alpha 1.
    static ofxhost::ImageBuffer frame() {
        ofxhost::ImageBuffer image(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                float* p = image.pixel(x, y);
                const bool highlight = (x % 7 == 3) && (y % 5 == 2);
                p[0] = highlight ? 1.2f : 0.25f + 0.02f * x;
                p[1] = highlight ? 1.1f : 0.3f + 0.025f * y;
                p[2] = highlight ? 1.0f : 0.55f - 0.01f * x;
                p[3] = 1.f;
            }
        return image;
    }

    /// Renders `source` with `settings` applied on top of the current values.
    ofxhost::ImageBuffer render(const Settings& settings, ofxhost::ImageBuffer source = frame(),
                                ofxhost::RenderRequest request = {}) {
        for (const auto& [name, value] : settings) instance->setParam(name, value);
        instance->setSourceImage(std::move(source));
        EXPECT_EQ(instance->render(request).status, kOfxStatOK);
        return instance->outputImage();
    }

    static bool same(const ofxhost::ImageBuffer& a, const ofxhost::ImageBuffer& b) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 4; ++c)
                    if (a.pixel(x, y)[c] != b.pixel(x, y)[c]) return false;
        return true;
    }
};

} // namespace chain_test
